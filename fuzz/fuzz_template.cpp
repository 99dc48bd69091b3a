// The template reader and the building of the designer's page views, under libFuzzer.

#include "DesignCanvas.h"
#include "Fr3Format.h"
#include "TemplateDocument.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_template";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LoadError error;
    const auto doc = TemplateDocument::fromBytes(bytes, &error);
    if (!doc)
        return 0;
    // Whatever opens is written back byte for byte.
    if (doc->toBytes() != bytes)
        __builtin_trap();
    const GridSettings grid;
    for (int child : doc->element(doc->root()).children) {
        const Fr3::Kind kind = Fr3::kindOf(doc->element(child).tag);
        if (kind == Fr3::Kind::Page || kind == Fr3::Kind::DialogPage)
            PageScene scene(&*doc, child, &grid);
    }
    return 0;
}
