// Speed of the template designer on a huge template: makes one with N memos in bands of 40 and
// times loading, drawing every page view, scrolling it end to end, and one move with its undo.
//
//   velmora_bench_designer [--memos N]
#include "DesignerWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs fn once and returns the wall time in milliseconds; for example, 2,500,000 ns elapsed gives
// 2.5.
template <typename F> double timed(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

QByteArray hugeTemplate(int memos)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.12\">\r\n"
                       "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\r\n");
    // Rounds up, so 10000 memos make 250 bands and 41 memos make 2 bands, the second holding one
    // memo; 0 memos make no band.
    const int bands = (memos + 39) / 40;
    for (int b = 0, n = 0; b < bands; ++b) {
        // Each band sits 220 below the one before it, 200 of height plus a gap of 20, so band 2
        // has Top 460.
        xml +=
            QStringLiteral(
                "    <TfrxMasterData Name=\"MD%1\" Height=\"200\" Left=\"0\" Top=\"%2\" Width=\"718\">\r\n")
                .arg(b)
                .arg(20 + b * 220);
        // n counts memos across all bands and stops the last band once the total is reached.
        for (int m = 0; m < 40 && n < memos; ++m, ++n)
            xml += QStringLiteral("      <TfrxMemoView Name=\"Memo%1\" Left=\"%2\" Top=\"%3\" Width=\"170\" "
                                  "Height=\"18\" Frame.Typ=\"15\" Text=\"Texto n&#250;mero %1\"/>\r\n")
                       .arg(n)
                       .arg((m % 4) * 178)
                       .arg((m / 4) * 19);
        xml += QStringLiteral("    </TfrxMasterData>\r\n");
    }
    xml += QStringLiteral("  </TfrxReportPage>\r\n</TfrxReport>\r\n");
    return xml.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("memos"), QStringLiteral("memos in the template"), QStringLiteral("N"),
                      QStringLiteral("10000")});
    parser.process(app);
    const int memos = parser.value(QStringLiteral("memos")).toInt();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("enorme.fr3"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(hugeTemplate(memos));
    }
    DesignerWindow w;
    w.resize(1200, 820);
    const double open = timed([&] { w.openFile(path); });
    // Showing the window after the timed open keeps painting out of the open time.
    w.show();
    PageView* view = w.pageViews().first();
    const double firstPaint = timed([&] { view->grab(); });
    QScrollBar* bar = view->verticalScrollBar();
    const int steps = 100;
    const double scroll = timed([&] {
        // The loop runs from 0 to steps inclusive, which is 101 positions, hence the division by
        // steps + 1 below; multiplying before dividing keeps the integer positions from truncating
        // to 0.
        for (int i = 0; i <= steps; ++i) {
            bar->setValue(bar->maximum() * i / steps);
            view->viewport()->grab();
        }
    });
    const int memo = w.document()->findByName(QStringLiteral("Memo%1").arg(memos / 2));
    const double move = timed([&] {
        w.edit({w.document()->setAttribute(memo, QStringLiteral("Left"), QStringLiteral("12"))},
               QStringLiteral("mover"));
        // The undo puts Left back, so the timed step covers both the edit and its reversal.
        w.undoStack()->undo();
    });
    std::printf("designer, %d memos: open %.0f ms, first paint %.0f ms, scroll %.1f ms per step, "
                "move and undo %.0f ms\n",
                memos, open, firstPaint, scroll / (steps + 1), move);
    w.undoStack()->setClean();
    return 0;
}
