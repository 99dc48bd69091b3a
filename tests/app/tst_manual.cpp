// The user manual inside the program: every menu command has its chapter, every chapter's pictures
// and links lead somewhere, F1 opens the chapter of the window it is pressed in, and the manual
// prints through the preview to a PDF that holds its chapters.
#include "app/Manual.h"
#include "app/TFMain.h"
#include "app/TFManual.h"
#include "printing/TPrevisualizar.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace velmora;
using velmora::test::LoggedInApp;
using velmora::test::ScriptedModal;
using velmora::test::TestDb;

namespace {

// Collects the leaf commands under every menu in the bar, going down through submenus. Separators
// and actions with no object name are skipped because the tests look commands up by object name.
// Top-level bar actions that have no menu are never taken.
QList<QAction*> commandsOf(QMenuBar* bar)
{
    QList<QAction*> out;
    // Wrapping the lambda in std::function lets it call itself for nested submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && !a->objectName().isEmpty())
                out << a;
        }
    };
    for (QAction* a : bar->actions())
        if (a->menu())
            walk(a->menu());
    return out;
}

// Returns an empty string when no manual window is open, so a comparison fails rather than
// dereferencing null.
QString chapterShown()
{
    return TFManual::current() ? TFManual::current()->currentChapter() : QString();
}

void pressF1(QWidget* window)
{
    // Pressed in a box inside the window, as a user would, when the window has one.
    QWidget* target = window->findChild<QLineEdit*>();
    // The first line edit found in the window gets the key. A window without one gets it directly.
    QTest::keyClick(target ? target : window, Qt::Key_F1);
}

// Runs the pdftotext tool with "-" as output, so the text comes back on standard output. It waits
// up to a minute. If the tool is missing or fails, the result is empty, which the caller checks.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Collapses every run of whitespace to one space so that titles broken across PDF lines still
// match. For example, "Datos\n  generales" becomes "Datos generales".
QString oneSpaced(QString s)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return s.replace(blanks, QStringLiteral(" "));
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and closes any manual left open, so chapterShown reads only a window
    // opened by the current test.
    void init()
    {
        if (TFManual* m = TFManual::current())
            delete m;
    }

    // Commands come from both the pre-login menu and the logged-in menu. The check runs both ways:
    // each command maps to a chapter, and each command an index chapter names exists in one of the
    // two menus.
    void everyMenuCommandHasAChapter()
    {
        QStringList actions;
        {
            // The menu before login, which the login replaces.
            TFMain before;
            // The pre-login window is scoped so it is destroyed before the test database and
            // logged-in app are built.
            for (QAction* a : commandsOf(before.menuBar()))
                actions << a->objectName();
        }
        TestDb db;
        LoggedInApp app(db);
        QVERIFY(app.loggedIn);
        for (QAction* a : commandsOf(app.main->menuBar()))
            actions << a->objectName();
        // Proves the logged-in menu was really walked, so a short or empty list cannot pass the
        // loops below trivially.
        QVERIFY(actions.contains(QStringLiteral("Depreciaciones1")));
        for (const QString& name : actions)
            QVERIFY2(manual::chapterForCommand(name), qPrintable(name + QStringLiteral(" has no chapter")));
        // The index names no command the program lacks.
        for (const manual::Chapter& c : manual::chapters())
            for (const QString& name : c.commands)
                QVERIFY2(actions.contains(name), qPrintable(c.file + QStringLiteral(" names a missing command ") + name));
    }

    void chaptersHoldTheirPicturesAndLinks()
    {
        QVERIFY(!manual::chapters().isEmpty());
        // A chapter with a shot gives its picture path from its file name: "cambios.md" becomes
        // "capturas/cambios.png".
        QSet<QString> taken; // pictures the screenshot target makes
        for (const manual::Chapter& c : manual::chapters())
            if (!c.shot.isEmpty())
                taken << QStringLiteral("capturas/") + QString(c.file).replace(QStringLiteral(".md"), QStringLiteral(".png"));
        const QDir made(QStringLiteral(VELMORA_MANUAL_FOLDER));
        // Files on disk are checked only when the capturas folder has been made. Otherwise only
        // the promise of a screenshot is checked.
        const bool picturesMade = made.exists(QStringLiteral("capturas"));
        for (const manual::Chapter& c : manual::chapters()) {
            QVERIFY2(!c.text.isEmpty(), qPrintable(c.file + QStringLiteral(" is missing")));
            // A title equal to the file name counts as no title found in the chapter.
            QVERIFY2(c.title != c.file, qPrintable(c.file + QStringLiteral(" has no title")));
            for (const QString& p : manual::pictures(c)) {
                QVERIFY2(taken.contains(p), qPrintable(c.file + QStringLiteral(": no picture is taken for ") + p));
                if (picturesMade)
                    QVERIFY2(made.exists(p), qPrintable(c.file + QStringLiteral(": ") + p + QStringLiteral(" was not made")));
            }
            // A link passes if it names an indexed chapter or starts with "http".
            for (const QString& l : manual::links(c))
                QVERIFY2(manual::chapter(l) || l.startsWith(QLatin1String("http")),
                         qPrintable(c.file + QStringLiteral(": link to nowhere ") + l));
        }
        // Every chapter written is in the index, so none is left out of the list and the print.
        for (const QString& f : QDir(QStringLiteral(":/manual")).entryList({QStringLiteral("*.md")}))
            QVERIFY2(manual::chapter(f), qPrintable(f + QStringLiteral(" is not in the index")));
    }

    // Each row gives the menu command to trigger, empty for the main window itself, and the
    // chapter F1 must then show.
    void f1OpensTheWindowsChapter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chapter");
        QTest::newRow("main window") << QString() << "inicio.md";
        QTest::newRow("company data") << "Datosgenerales1" << "datos-generales.md";
        QTest::newRow("transfers") << "Cambios1" << "cambios.md";
        QTest::newRow("transfer prints") << "Impresionesdecambios1" << "impresiones-cambios.md";
        QTest::newRow("disposal prints") << "Impresionesdebajas1" << "impresiones-bajas.md";
        QTest::newRow("additions") << "Impresionesdeingresos1" << "impresiones-ingresos.md";
        QTest::newRow("reports") << "Reportesdelsistema1" << "reportes.md";
        QTest::newRow("batch values") << "Modificacionenlote1" << "lote.md";
        QTest::newRow("asset search") << "Buscaractivos1" << "buscar.md";
        QTest::newRow("users") << "Usuariosdelsistema1" << "usuarios.md";
        QTest::newRow("depreciation") << "Depreciaciones1" << "depreciaciones.md";
    }

    void f1OpensTheWindowsChapter()
    {
        QFETCH(QString, command);
        QFETCH(QString, chapter);
        TestDb db;
        LoggedInApp app(db);
        QVERIFY(app.loggedIn);
        // Any message on the way fails the test rather than wait for a click.
        ScriptedModal script;
        // With no command, F1 is pressed in the main window's MDI area.
        QWidget* window = app.main->mdiArea();
        if (!command.isEmpty()) {
            // The command opens a subwindow, and F1 goes to the widget of whichever subwindow is
            // current afterwards.
            app.main->action(command)->trigger();
            QMdiSubWindow* sub = app.main->mdiArea()->currentSubWindow();
            QVERIFY(sub && sub->widget());
            window = sub->widget();
        }
        pressF1(window);
        QCOMPARE(chapterShown(), chapter);
        // F1 in the manual itself goes to the manual's own chapter.
        pressF1(TFManual::current());
        QCOMPARE(chapterShown(), QStringLiteral("manual.md"));
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    }

    // The Tarjetas1 command shows a TFUnOp dialog modally. The scripted handler presses F1 while
    // the dialog is still open and records the chapter before closing it.
    void f1InADialogOpensItsChapter()
    {
        TestDb db;
        LoggedInApp app(db);
        QVERIFY(app.loggedIn);
        ScriptedModal script;
        QString shown;
        script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
            pressF1(d);
            shown = chapterShown();
            // Rejecting closes the dialog so that trigger returns and the script can be verified.
            return int(QDialog::Rejected);
        });
        app.main->action(QStringLiteral("Tarjetas1"))->trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(shown, QStringLiteral("tarjetas.md"));
    }

    void menuCommandOpensTheManual()
    {
        TestDb db;
        LoggedInApp app(db);
        QVERIFY(app.loggedIn);
        app.main->action(QStringLiteral("Manualdeusuario2"))->trigger();
        QVERIFY(TFManual::current());
        // The menu command opens the manual at the first chapter of the index.
        QCOMPARE(chapterShown(), manual::chapters().first().file);
        // A link in the text leads to its chapter.
        TFManual::current()->txtCapitulo->anchorClicked(QUrl(QStringLiteral("usuarios.md")));
        QCOMPARE(chapterShown(), QStringLiteral("usuarios.md"));
    }

    void printsThroughThePreviewToPdf()
    {
        QTemporaryDir dir;
        // The manual is opened at cambios.md, which is the chapter printChapter prints further
        // down.
        TFManual* m = TFManual::open(QStringLiteral("cambios.md"));
        printing::TPrevisualizar* preview = m->printManual();
        QVERIFY(preview);
        // Requires more pages than half the chapter count. For example, 20 chapters need at least
        // 11 pages.
        QVERIFY(preview->pageCount() > manual::chapters().size() / 2);
        const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
        ScriptedModal script;
        // The save dialog titled "Exportar reporte" is answered with the temporary path, so the
        // PDF lands where pdfText can read it.
        script.expectSaveFile(QStringLiteral("Exportar reporte"), pdf, 0);
        preview->exportReport();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        const QString text = oneSpaced(pdfText(pdf));
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        for (const manual::Chapter& c : manual::chapters())
            QVERIFY2(text.contains(oneSpaced(c.title)), qPrintable(c.title + QStringLiteral(" is not in the PDF")));
        // The page footer must carry the preview's total page count, checked on its first page.
        QVERIFY(text.contains(QStringLiteral("Página 1 de %1").arg(preview->pageCount())));
        // One chapter prints alone, under its own title.
        printing::TPrevisualizar* one = m->printChapter();
        // The first text on page 0 of the single-chapter print must be that chapter's title from
        // the index.
        QCOMPARE(one->document().pageTexts(0).value(0), manual::chapter(QStringLiteral("cambios.md"))->title);
        // The test owns both previews and deletes them itself.
        delete one;
        delete preview;
    }
};

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
