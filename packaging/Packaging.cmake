# Installation and the Debian package (cmake --build build --target package).
# The programs live in /usr/lib/velmora beside the label project they read from their own folder;
# /usr/bin holds links to them.
include(GNUInstallDirs)
set(VELMORA_LIBDIR lib/velmora)

install(TARGETS velmora velmora-designer velmora-admin RUNTIME DESTINATION ${VELMORA_LIBDIR})
install(TARGETS velmora_sqlite LIBRARY DESTINATION ${VELMORA_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/printing/Velmora2014.Rav DESTINATION ${VELMORA_LIBDIR})
# The manual's pictures, when the `manual` target made them (its text is inside the program).
install(DIRECTORY ${VELMORA_MANUAL_FOLDER}/capturas DESTINATION ${VELMORA_LIBDIR}/manual OPTIONAL)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
foreach(program velmora velmora-designer velmora-admin)
    file(CREATE_LINK ../lib/velmora/${program} ${CMAKE_BINARY_DIR}/packaging/bin/${program} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velmora.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# Debian wants its copyright and a compressed changelog in the package's documentation folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/doc)
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/doc/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/doc/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <soporte@velmora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed-asset inventory of an organisation")
set(CPACK_PACKAGE_DESCRIPTION "Velmora keeps the fixed-asset inventory of one organisation:
responsibility cards and their assets, transfers, disposals, depreciation
runs and reports, with a print preview and PDF, CSV, Excel and RTF export.
Its user interface is Spanish. The package holds the program, the report
template designer, the administrator's command-line tool velmora-admin and
an extension for the sqlite3 shell.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the SQL drivers of both engines (a
# connection file opens a server's inventory), the window system plugins and the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-dejavu-core")
# A double-click on an .edx or .fr3 needs the MIME database and the index of the desktop entries by
# MIME type; desktop environments bring both, a bare window manager may not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sqlite3, qt6-translations-l10n, shared-mime-info, desktop-file-utils")
include(CPack)
