/*
 * Drives the report designer's two windows from the outside, the loader tool and the editing
 * window, with simulated mouse and keyboard input against fixture and shared template files. Each
 * test copies its fixture into a temporary folder, opens it, edits through the same paths a user
 * would, then checks the exact bytes that the document, the saved file and its backup hold. A
 * RecordingPrompts object in scope stands in for file dialogs and message boxes: it supplies
 * queued answers and records captions, filters, questions and messages. Most editing tests end by
 * marking the undo stack clean, because the window's modified state follows that stack.
 */
#include "DesignerWindow.h"
#include "FixtureFiles.h"
#include "PropertyPanel.h"
#include "RecordingPrompts.h"
#include "TForm1.h"
#include "tests/support/Mutator.h"
#include "tests/support/WindowInspector.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Finds the designer by scanning top-level widgets, because the loader creates it internally.
// Returns the first visible DesignerWindow, or null when none is shown, which is how tests check
// that nothing opened.
DesignerWindow* openDesigner()
{
    // Only visible windows count, so a designer that was closed but not yet deleted is not
    // reported as open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DesignerWindow*>(w); d && d->isVisible())
            return d;
    // No visible designer among the top-level widgets.
    return nullptr;
}

// A copy of a fixture in a folder of its own, so saves and backups stay inside the test.
QString copyFixture(const QTemporaryDir& dir, const QString& source, const QString& name = u"reporte.fr3"_s)
{
    // Any earlier copy with the same name is removed first, so the written bytes are exactly the
    // source's and nothing is left over from a previous test. The default name is the one the
    // unsaved-changes prompt quotes in closingWithChangesAsks.
    const QString path = dir.filePath(name);
    QFile::remove(path);
    writeBytes(path, readBytes(source));
    return path;
}

// Presses near the item's middle and drags it by a distance given in scene units. If the bounding
// rect starts at the origin and matches currentRect, the grab point is (w/4, h/4) + (w/4, h/4),
// the centre; for a 120 by 20 item that is (60, 10).
void dragItem(PageView* view, DesignItem* item, const QPointF& by)
{
    const QPoint from = view->mapFromScene(
        item->mapToScene(item->boundingRect().center() / 2 +
                         QPointF(item->currentRect().width() / 4, item->currentRect().height() / 4)));
    // Both components are scaled by the view's horizontal scale factor to turn the scene distance
    // into viewport pixels; at scale 1 a drag of (0, 50) moves the pointer 50 pixels down.
    const QPoint to =
        from + QPoint(int(by.x() * view->transform().m11()), int(by.y() * view->transform().m11()));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // A move to the halfway point comes before the final move, so the view sees a drag in progress
    // and not a jump straight to the release point.
    QTest::mouseMove(view->viewport(), from + (to - from) / 2);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
}

// Returns an empty string when no element has that name, which lets tests compare parent names
// without first checking that the element exists.
QString parentName(const TemplateDocument* doc, const QString& name)
{
    const int e = doc->findByName(name);
    // The parent's Name attribute is read through the element's parent index.
    return e < 0 ? QString() : doc->element(doc->element(e).parent).value(u"Name"_s);
}

// Lists the Name of each child of the named element in document order. The element must exist;
// tests use the last entry or a tail slice to see where a moved object was appended.
QStringList childNames(const TemplateDocument* doc, const QString& name)
{
    QStringList out;
    for (int c : doc->element(doc->findByName(name)).children)
        out << doc->element(c).value(u"Name"_s);
    return out;
}

// Reads the value column of the property panel for one attribute. Returns an empty string when the
// attribute has no row, so a missing row and an empty value look the same.
QString shownValue(DesignerWindow& w, const QString& attribute)
{
    const int row = w.properties()->rowOf(attribute);
    return row < 0 ? QString() : w.properties()->table()->item(row, 1)->text();
}

// The file with one line (an element on a line of its own) taken out and put back, changed, as
// the last line before `beforeLine`.
QByteArray withLineMoved(QByteArray bytes, const QByteArray& lineStart, const QByteArray& beforeLine,
                         const QByteArray& from, const QByteArray& to, const QByteArray& newline = "\r\n")
{
    // The line is found by its first occurrence and ends at the next newline after it. The removal
    // also takes the newline before the line, so no blank line is left behind.
    const qsizetype at = bytes.indexOf(lineStart);
    const qsizetype end = bytes.indexOf(newline, at);
    QByteArray line = bytes.mid(at, end - at);
    bytes.remove(at - newline.size(), line.size() + newline.size());
    // Only the first occurrence of `from` inside the moved line is replaced; the rest of the line
    // is kept byte for byte.
    line.replace(line.indexOf(from), from.size(), to);
    // The line is inserted just before the newline that precedes `beforeLine`, so it becomes the
    // last child line before a closing tag. For example, a memo line from a page header, with
    // Top="0" made Top="4,64564", lands right above "    </TfrxMasterData>".
    bytes.insert(bytes.indexOf(newline + beforeLine), newline + line);
    return bytes;
}

} // namespace

// Each private slot is one QtTest case, run in declaration order; every case builds its own
// windows and temporary folder, so no case depends on what an earlier one left behind.
class TstDesignerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any case.
    void initTestCase()
    {
        // The organization and application names are set before any window is built, so anything
        // the application keys on them gets test-specific names.
        QApplication::setOrganizationName(u"VelmoraPruebas"_s);
        QApplication::setApplicationName(u"velmora-designer-pruebas"_s);
    }

    // Checks the loader window's fixed texts, its centring on screen and that a cancelled file
    // dialog opens nothing.
    void toolWindowTextsAndFilter()
    {
        TForm1 form;
        form.show();
        QCOMPARE(form.windowTitle(), u"Diseñador de reportes Fast 3 - Brintal"_s);
        QCOMPARE(form.loadButton()->text(), u"Cargar reporte"_s);
        QVERIFY(form.noticeBox()->isReadOnly());
        // The notice box text is compared line by line, so a changed wrap or blank line shows up
        // as a list difference.
        const QStringList lines = form.noticeBox()->toPlainText().split(u'\n');
        const QStringList expected = {u"IMPORTANTE:"_s,
                                      u""_s,
                                      u"1.  Seleccione un reporte a editar."_s,
                                      u"2.  Editelo pero siempre deje una copia de seguridad "_s,
                                      u"para que pueda restaurarlo si fuera necesario."_s,
                                      u"3.  Dele clic en el botón de GUARDAR y ejecutelo para "_s,
                                      u"ver los cambios, si es lo requerido."_s,
                                      u""_s,
                                      u""_s,
                                      u"Recuerde:  el diseñador debe arrancarse como "_s,
                                      u"administrador para que los cambios sean efectivos."_s};
        QCOMPARE(lines, expected);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame's centre must lie within 40 pixels, measured as the Manhattan distance, of the
        // centre of the available screen area.
        QVERIFY((form.frameGeometry().center() - screen.center()).manhattanLength() < 40);

        // Cancelling the dialog changes nothing.
        RecordingPrompts prompts;
        // No open answers are queued here, so the recorded dialog behaves as cancelled; the test
        // then checks that the filter was offered and the caption was empty.
        QTest::mouseClick(form.loadButton(), Qt::LeftButton);
        QCOMPARE(prompts.openFilters, QStringList{u"Reportes (*.fr3)"_s});
        QCOMPARE(prompts.openCaptions, QStringList{QString()});
        QVERIFY(!openDesigner());
        QVERIFY(prompts.messages.isEmpty());
    }

    // The designer opens modal over the tool, which waits; afterwards the button loads another file.
    void loadOpensTheDesignerModally()
    {
        // The third shared template is needed below, so the test skips when the list is empty.
        if (sharedTemplates().isEmpty())
            QSKIP("the shared fr3 templates are not beside the repository");
        QTemporaryDir dir;
        const QString first = copyFixture(dir, sharedTemplates().at(2), u"DACTE.fr3"_s);
        const QString second =
            copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"), u"kinds.fr3"_s);
        TForm1 form;
        form.show();
        RecordingPrompts prompts;
        prompts.openAnswers = {first, second};
        QStringList seen;
        int pages = 0;
        bool modal = false;
        // loadReport does not return until the modal designer closes, so the checks have to run
        // inside its event loop. A zero-delay timer does that: it fires once the designer is
        // shown, records what it sees and closes the window so loadReport can return.
        auto inspectAndClose = [&] {
            QTimer::singleShot(0, [&] {
                DesignerWindow* d = openDesigner();
                QVERIFY(d);
                seen << QFileInfo(d->filePath()).fileName();
                pages = int(d->pageViews().size());
                // Modal means application-wide modality, a window of its own and the loader form
                // as parent widget.
                modal = d->windowModality() == Qt::ApplicationModal && d->isWindow() &&
                        d->parentWidget() == &form;
                d->close();
            });
        };
        // The timer has to be armed before each load, since it fires only once.
        inspectAndClose();
        form.loadReport();
        QCOMPARE(seen, QStringList{u"DACTE.fr3"_s});
        QCOMPARE(pages, 5);
        QVERIFY(modal);
        // QTRY waits until the designer closes through events, as closing and hiding may not be
        // finished when loadReport returns.
        QTRY_VERIFY(!openDesigner());

        inspectAndClose();
        // The second load goes through the button, which takes the next queued answer from the
        // prompts.
        QTest::mouseClick(form.loadButton(), Qt::LeftButton);
        QCOMPARE(seen, QStringList({u"DACTE.fr3"_s, u"kinds.fr3"_s}));
        QCOMPARE(pages, 2);
        // Only opening and closing, with no save, leaves the copied template identical to its
        // source.
        QCOMPARE(readBytes(first), readBytes(sharedTemplates().at(2)));
    }

    void malformedFileOpensNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"roto.fr3"_s);
        const QByteArray bytes =
            "<?xml version=\"1.0\"?>\r\n<TfrxReport>\r\n  <TfrxReportPage Name=\"P\">\r\n</TfrxReport>\r\n";
        writeBytes(path, bytes);
        TForm1 form;
        RecordingPrompts prompts;
        prompts.openAnswers = {path};
        form.loadReport();
        QVERIFY(!openDesigner());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains(u"línea 4, columna"_s),
                 qPrintable(prompts.messages.first()));
        // The message names the file in the platform's native path form.
        QVERIFY(prompts.messages.first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readBytes(path), bytes);
        // A refused file is neither rewritten nor given a backup: the folder holds the one file
        // only.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"roto.fr3"_s});
    }

    // The whole job with the mouse and the keyboard: move a memo, retype a text, save, reload.
    void moveRetypeSaveReload()
    {
        QTemporaryDir dir;
        const QString source = QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3");
        const QString path = copyFixture(dir, source);
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        // Snapping is off so the dragged distance reaches the file without rounding, within a
        // pixel's tolerance.
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* view = w.pageViews().first();
        const int memo = w.document()->findByName(u"MemoCodigo"_s);
        DesignItem* item = view->pageScene()->itemFor(memo);
        QVERIFY(item);
        // ensureVisible scrolls the item into the viewport, since the synthetic mouse events
        // target viewport coordinates.
        view->ensureVisible(item);

        dragItem(view, item, QPointF(20, 0));
        // A drag on an unselected item also selects it.
        QCOMPARE(w.selectedElements(), QList<int>{memo});
        QVERIFY(w.isModified());
        const Fr3Element& moved = w.document()->element(memo);
        // The allowed error of just over one unit covers the conversion from scene units to
        // integer pixels in dragItem.
        QVERIFY(std::abs(Fr3::toNumber(moved.value(u"Left"_s)) - 20) < 1.01);
        QCOMPARE(moved.value(u"Top"_s), u"0"_s);

        // Retype the title in place.
        const int title = w.document()->findByName(u"MemoTitulo"_s);
        DesignItem* titleItem = view->pageScene()->itemFor(title);
        view->ensureVisible(titleItem);
        // A double click on the title opens the in-place text editor returned by textEditor.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->mapFromScene(titleItem->mapToScene(QPointF(10, 10))));
        QPlainTextEdit* editor = view->textEditor();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, u"Inventario a"_s);
        // The character goes in through insertPlainText, as key clicks would not produce it.
        editor->insertPlainText(u"ñ"_s); // typed through the input method
        QTest::keyClicks(editor, u"o 2026"_s);
        // Ctrl+Return commits the text and closes the editor, so textEditor returns null
        // afterwards.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!view->textEditor());
        QCOMPARE(w.document()->element(title).value(u"Text"_s), u"Inventario año 2026"_s);

        // Ctrl+S is sent to the window itself; saving clears the modified flag and leaves the
        // bytes from before the save in the backup path.
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.isModified());
        QCOMPARE(readBytes(TemplateDocument::backupPath(path)), original);

        // Only the memo's position and the title's text changed in the file.
        const QByteArray saved = readBytes(path);
        QByteArray expected = original;
        // The expected file is built by replacing exactly two attribute values in the original, so
        // any other byte the save changed would fail the comparison.
        expected.replace("Name=\"MemoCodigo\" Left=\"0\"",
                         "Name=\"MemoCodigo\" Left=\"" + moved.value(u"Left"_s).toUtf8() + "\"");
        expected.replace("Text=\"Inventario de activos fijos\"", "Text=\"Inventario año 2026\"");
        QCOMPARE(saved, expected);

        // A second window reading the saved file finds the same elements at the same indices as
        // the first.
        DesignerWindow again;
        QVERIFY(again.openFile(path));
        QCOMPARE(again.document()->element(title).value(u"Text"_s), u"Inventario año 2026"_s);
        QCOMPARE(again.document()->element(memo).value(u"Left"_s), moved.value(u"Left"_s));

        // Undo all the way gives back the original text; saving it gives the original bytes.
        while (w.undoStack()->canUndo())
            w.undoStack()->undo();
        QCOMPARE(w.document()->toBytes(), original);
        QVERIFY(w.save());
        QCOMPARE(readBytes(path), original);
    }

    void keyboardSelectMoveResize()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        RecordingPrompts prompts;
        DesignerWindow w;
        // With snapping on and a step of 4, the arrow keys move by the grid step unless Ctrl is
        // held.
        w.grid().snap = true;
        w.grid().step = 4;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* view = w.pageViews().first();
        // The view needs keyboard focus so Tab and the arrow keys go to it.
        view->setFocus();
        // Tab walks in file order: the title band first, then its memo.
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab);
        const int memo = w.document()->findByName(u"MemoTitulo"_s);
        QCOMPARE(w.selectedElements(), QList<int>{memo});

        // Right moves by the step, Shift+Down grows the height, and Ctrl+Left moves by a single
        // unit, which gives the three undo steps checked below. The values use a decimal comma, as
        // this fixture's values do.
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        const Fr3Element& e = w.document()->element(memo);
        QCOMPARE(e.value(u"Left"_s), u"10,55906"_s); // 7,55906 + 4 - 1
        QCOMPARE(e.value(u"Height"_s), u"30,45671"_s);
        QCOMPARE(w.undoStack()->count(), 3);
        // Undo reverts only the last, one-unit move, so Left goes back to the value after the grid
        // step.
        w.undoStack()->undo();
        QCOMPARE(e.value(u"Left"_s), u"11,55906"_s);
        // The modified state follows the undo stack's clean state, so marking the stack clean lets
        // the window go without unsaved changes.
        w.undoStack()->setClean();
    }

    // A press on a band's body draws a rubber band; its title strip moves it; the corner handle resizes.
    void mouseRubberBandBandsAndResize()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        RecordingPrompts prompts;
        DesignerWindow w;
        // Without snapping, the pixel offsets reach the attributes unchanged, within a pixel's
        // tolerance.
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* view = w.pageViews().first();
        const TemplateDocument* doc = w.document();
        const int bandElement = doc->findByName(u"MasterData1"_s);
        DesignItem* band = view->pageScene()->itemFor(bandElement);
        view->ensureVisible(band);
        // Turns a point in an item's own coordinates into a viewport position for the synthetic
        // mouse events.
        auto at = [&](DesignItem* item, QPointF p) { return view->mapFromScene(item->mapToScene(p)); };

        const int memo = doc->findByName(u"MemoCodigoDato"_s);
        DesignItem* item = view->pageScene()->itemFor(memo);
        // The memo has to be selected for its resize handles to exist.
        w.selectElements({memo});
        // The point (120, 18.89765) is the memo's far corner. Dragging it 30 by 10 pixels at a
        // view scale of 1 gives a width of about 150 and a height of about 18.9 + 10 = 28.9, while
        // Left stays 0.
        const QPoint corner = at(item, QPointF(120, 18.89765));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, corner);
        QTest::mouseMove(view->viewport(), corner + QPoint(10, 4));
        QTest::mouseMove(view->viewport(), corner + QPoint(30, 10));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, corner + QPoint(30, 10));
        const Fr3Element& e = doc->element(memo);
        QVERIFY(std::abs(Fr3::toNumber(e.value(u"Width"_s)) - 150) < 1.01);
        QVERIFY(std::abs(Fr3::toNumber(e.value(u"Height"_s)) - 28.9) < 1.01);
        QCOMPARE(e.value(u"Left"_s), u"0"_s);
        // The selection is cleared so the next press on the band body starts a rubber band instead
        // of acting on the memo.
        w.selectElements({});

        const QPoint from = at(band, QPointF(200, 3));
        const QPoint to = at(band, QPointF(450, 15));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), (from + to) / 2);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        // Only Gauge1 lies within the rubber band; a selection by rubber band adds no undo step,
        // so the count stays at the one resize.
        QCOMPARE(w.selectedElements(), QList<int>{doc->findByName(u"Gauge1"_s)});
        QCOMPARE(w.undoStack()->count(), 1);

        const QString top = doc->element(bandElement).value(u"Top"_s);
        // A point 8 units above the band falls on its title strip, where a press grabs the band
        // itself.
        const QPoint title = at(band, QPointF(300, -8));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, title);
        QTest::mouseMove(view->viewport(), title + QPoint(5, 10));
        QTest::mouseMove(view->viewport(), title + QPoint(40, 20));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, title + QPoint(40, 20));
        QCOMPARE(w.selectedElements(), QList<int>{bandElement});
        // The band keeps Left 0 after a diagonal drag, so only its vertical position follows the
        // pointer.
        QCOMPARE(doc->element(bandElement).value(u"Left"_s), u"0"_s);
        // The 20 pixels of vertical movement become 20 divided by the view scale in scene units.
        QCOMPARE(Fr3::toNumber(doc->element(bandElement).value(u"Top"_s)),
                 Fr3::toNumber(top) + 20 / view->transform().m11());
        // Children are placed relative to their band, so the memo's Top stays 0 while the band
        // moves.
        QCOMPARE(doc->element(doc->findByName(u"MemoValor"_s)).value(u"Top"_s), u"0"_s);

        QCOMPARE(w.undoStack()->count(), 2);
        w.undoStack()->setClean();
    }

    // A memo dragged from the page header into the data band belongs to that band afterwards: the
    // file has it there with its Top in the band's terms and every other byte as it was.
    void dragIntoAnotherBandMovesTheElement()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        // Snapping is off so the drop lands at the exact offset the comment below works out.
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* view = w.pageViews().first();
        const TemplateDocument* doc = w.document();
        DesignItem* item = view->pageScene()->itemFor(doc->findByName(u"MemoCodigo"_s));
        view->ensureVisible(item);

        // From 86,92919 + 0 to 50 px lower: 4,64564 below the top of MasterData1 (at 132,28355).
        dragItem(view, item, QPointF(0, 50));
        const int memo = doc->findByName(u"MemoCodigo"_s);
        QCOMPARE(parentName(doc, u"MemoCodigo"_s), u"MasterData1"_s);
        // A memo moved into another band is appended as that band's last child.
        QCOMPARE(childNames(doc, u"MasterData1"_s).last(), u"MemoCodigo"_s);
        QCOMPARE(doc->element(memo).value(u"Top"_s), u"4,64564"_s);
        QCOMPARE(doc->element(memo).value(u"Left"_s), u"0"_s);
        QCOMPARE(w.selectedElements(), QList<int>{memo});
        // The property panel shows the new Top at once.
        QCOMPARE(shownValue(w, u"Top"_s), u"4,64564"_s);
        QCOMPARE(w.undoStack()->count(), 1);
        // The undo text names both the moved object and its new band.
        QCOMPARE(w.undoStack()->undoText(), u"Mover MemoCodigo a MasterData1"_s);
        // The new scene has it inside the band, where it was dropped.
        DesignItem* moved = w.pageViews().first()->pageScene()->itemFor(memo);
        QCOMPARE(static_cast<DesignItem*>(moved->parentItem())->name(), u"MasterData1"_s);
        QVERIFY(moved->isSelected());

        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.isModified());
        const QByteArray saved = readBytes(path);
        // Saving writes the memo's line under the data band and changes only its Top;
        // withLineMoved builds that expected file from the original.
        QCOMPARE(saved, withLineMoved(original, "      <TfrxMemoView Name=\"MemoCodigo\"",
                                      "    </TfrxMasterData>", " Top=\"0\"", " Top=\"4,64564\""));

        w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), original);
        // Undo puts the memo back under the page header and restores the selection and the panel's
        // value.
        QCOMPARE(parentName(doc, u"MemoCodigo"_s), u"PageHeader1"_s);
        QCOMPARE(w.selectedElements(), QList<int>{doc->findByName(u"MemoCodigo"_s)});
        QCOMPARE(shownValue(w, u"Top"_s), u"0"_s);
        w.undoStack()->redo();
        QCOMPARE(doc->toBytes(), saved);
        // Redoing back to the saved state makes the stack clean again, so the window is no longer
        // modified.
        QVERIFY(!w.isModified());

        // A click picks it again in its new band.
        w.selectElements({});
        // The view and the item are fetched again, since undo and redo rebuild the scene.
        view = w.pageViews().first();
        moved = view->pageScene()->itemFor(doc->findByName(u"MemoCodigo"_s));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->mapFromScene(moved->mapToScene(QPointF(30, 9))));
        QCOMPARE(w.selectedElements(), QList<int>{doc->findByName(u"MemoCodigo"_s)});
        QCOMPARE(shownValue(w, u"Top"_s), u"4,64564"_s);

        // With the grid on, the object lands on the grid of the band it joins.
        w.grid().snap = true;
        w.grid().step = 4;
        view = w.pageViews().first();
        item = view->pageScene()->itemFor(doc->findByName(u"MemoDescripcion"_s));
        view->ensureVisible(item);
        dragItem(view, item, QPointF(0, 50));
        QCOMPARE(parentName(doc, u"MemoDescripcion"_s), u"MasterData1"_s);
        // The drop is snapped against the band it joins: a Top of 8 is a multiple of the step of 4
        // in the band's own coordinates.
        QCOMPARE(doc->element(doc->findByName(u"MemoDescripcion"_s)).value(u"Top"_s), u"8"_s);
        // The band keeps its first four children, then the two moved memos in the order they
        // arrived.
        QCOMPARE(childNames(doc, u"MasterData1"_s).mid(4),
                 (QStringList{u"MemoCodigo"_s, u"MemoDescripcion"_s}));
        // With both memos gone, the page header holds only the line.
        QCOMPARE(childNames(doc, u"PageHeader1"_s), QStringList{u"Line1"_s});
        while (w.undoStack()->canUndo())
            w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), original);
        w.undoStack()->setClean();
    }

    // Several objects dragged together each go to the band under them, in one step.
    void severalObjectsEachGoToTheBandUnderThem()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const TemplateDocument* doc = w.document();
        PageView* view = w.pageViews().first();
        // Three objects from two bands are selected; dragging one of them moves all three.
        w.selectElements({doc->findByName(u"MemoCodigo"_s), doc->findByName(u"MemoCodigoDato"_s),
                          doc->findByName(u"Line1"_s)});
        DesignItem* item = view->pageScene()->itemFor(doc->findByName(u"MemoCodigo"_s));
        view->ensureVisible(item);
        dragItem(view, item, QPointF(0, 50));

        QCOMPARE(parentName(doc, u"MemoCodigo"_s), u"MasterData1"_s);
        QCOMPARE(doc->element(doc->findByName(u"MemoCodigo"_s)).value(u"Top"_s), u"4,64564"_s);
        // Each object picks its band from where it lands: this memo moves from the data band into
        // the detail band, 8,42517 below that band's top.
        QCOMPARE(parentName(doc, u"MemoCodigoDato"_s), u"DetailData1"_s);
        QCOMPARE(doc->element(doc->findByName(u"MemoCodigoDato"_s)).value(u"Top"_s), u"8,42517"_s);
        QCOMPARE(childNames(doc, u"DetailData1"_s), (QStringList{u"Subreport1"_s, u"MemoCodigoDato"_s}));
        // The line's corner falls between two bands: it stays in its own, lower.
        QCOMPARE(parentName(doc, u"Line1"_s), u"PageHeader1"_s);
        // Top grows by the full 50 because the line stays in the page header.
        QCOMPARE(doc->element(doc->findByName(u"Line1"_s)).value(u"Top"_s), u"70"_s);
        QCOMPARE(w.selectedElements().size(), 3);
        // The whole group move is one undo step.
        QCOMPARE(w.undoStack()->count(), 1);

        w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), original);
        w.undoStack()->redo();
        // The redo is checked through one parent only before undoing again.
        QCOMPARE(parentName(doc, u"MemoCodigoDato"_s), u"DetailData1"_s);
        w.undoStack()->undo();
        w.undoStack()->setClean();
    }

    // Dropped where no band is, or moved with the keys, an object stays in its band as before.
    void outsideBandsAndKeysKeepTheBand()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        // Snapping is off so the offsets reach the file unchanged.
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const TemplateDocument* doc = w.document();
        PageView* view = w.pageViews().first();

        // Into the gap above the page header, where the band's title strip is drawn.
        DesignItem* item = view->pageScene()->itemFor(doc->findByName(u"MemoCodigo"_s));
        view->ensureVisible(item);
        // Dropping 10 units above the header, into the title strip gap, keeps the band and only
        // makes Top negative.
        dragItem(view, item, QPointF(0, -10));
        QByteArray expected = original;
        // Only the Top value differs from the original bytes.
        expected.replace("Name=\"MemoCodigo\" Left=\"0\" Top=\"0\"",
                         "Name=\"MemoCodigo\" Left=\"0\" Top=\"-10\"");
        QCOMPARE(doc->toBytes(), expected);

        // Over the right margin, level with the page footer.
        view = w.pageViews().first();
        item = view->pageScene()->itemFor(doc->findByName(u"MemoValor"_s));
        view->ensureVisible(item);
        dragItem(view, item, QPointF(150, 140));
        QCOMPARE(parentName(doc, u"MemoValor"_s), u"MasterData1"_s);
        // Top 140 means the memo moved 140 down from 0 and stayed relative to its own data band.
        QCOMPARE(doc->element(doc->findByName(u"MemoValor"_s)).value(u"Top"_s), u"140"_s);

        // The keys move by the grid step, here far enough to reach the detail band: no change of band.
        w.grid().snap = true;
        // A step of 45 makes one Down press big enough to reach the detail band, so the check
        // shows that key moves never change band.
        w.grid().step = 45;
        const int dato = doc->findByName(u"MemoCodigoDato"_s);
        w.selectElements({dato});
        view = w.pageViews().first();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(doc->element(dato).value(u"Top"_s), u"45"_s);
        QCOMPARE(parentName(doc, u"MemoCodigoDato"_s), u"MasterData1"_s);

        // Two drags and one key move make three undo steps.
        QCOMPARE(w.undoStack()->count(), 3);
        while (w.undoStack()->canUndo())
            w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), original);
        w.undoStack()->setClean();
    }

    // An object written over several lines, with child elements of its own, keeps all of them when
    // it changes band, also into an empty band and into one that starts further right; an object
    // inside another object never changes band.
    void bandChangeKeepsTheWholeSource()
    {
        QTemporaryDir dir;
        // This fixture has a memo spread over several lines with a child element, an empty
        // self-closing data band, a footer band offset to the right and a table with a cell.
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/bands.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        w.grid().snap = false;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const TemplateDocument* doc = w.document();
        PageView* view = w.pageViews().first();

        // The memo's source bytes, with their line breaks, odd spacing, single-quoted attribute
        // and character references, must move without any change other than Top.
        const QByteArray titulo =
            "      <TfrxMemoView Name=\"Titulo\" Left=\"10.5\" Top=\"4\"\n"
            "          Width=\"200\" Height=\"20\"   Font.Name='Arial' "
            "Text=\"Bajas del a&#241;o&#13;&#10;por motivo\">\n"
            "        <TfrxMemoView.Highlight Color=\"255\" Condition=\"Value &lt; 0\"/>\n"
            "      </TfrxMemoView>\n";
        const QByteArray datos = "<TfrxMasterData Name=\"Datos\" Height=\"30\" Left=\"0\" Top=\"100\" "
                                 "Width=\"718.11\" DataSetName=\"Bajas\"";
        // These checks fail early if the fixture differs from what the expected bytes below are
        // built on.
        QVERIFY(original.contains(titulo));
        QVERIFY(original.contains(datos + "/>\n"));

        // Header at 20, the data band at 100: 4 + 86 - 80 = 10 inside the empty data band.
        DesignItem* item = view->pageScene()->itemFor(doc->findByName(u"Titulo"_s));
        view->ensureVisible(item);
        dragItem(view, item, QPointF(0, 86));
        QCOMPARE(parentName(doc, u"Titulo"_s), u"Datos"_s);
        QByteArray inData = titulo;
        inData.replace("Top=\"4\"", "Top=\"10\"");
        QByteArray expected = original;
        expected.replace(titulo, "");
        // The empty band's self-closing tag becomes an open tag, the memo's lines and a closing
        // tag, with the memo's Top rewritten.
        expected.replace(datos + "/>\n", datos + ">\n" + inData + "    </TfrxMasterData>\n");
        const QByteArray first = doc->toBytes();
        QCOMPARE(first, expected);

        // On to the footer, whose band starts 37,8 px to the right: Left follows, in its terms.
        view = w.pageViews().first();
        item = view->pageScene()->itemFor(doc->findByName(u"Titulo"_s));
        view->ensureVisible(item);
        dragItem(view, item, QPointF(40, 80));
        const int moved = doc->findByName(u"Titulo"_s);
        QCOMPARE(parentName(doc, u"Titulo"_s), u"Pie"_s);
        QCOMPARE(childNames(doc, u"Pie"_s), (QStringList{u"Total"_s, u"Titulo"_s}));
        QCOMPARE(doc->element(moved).value(u"Left"_s), u"12.7"_s);
        QCOMPARE(doc->element(moved).value(u"Top"_s), u"10"_s);
        // The memo's Highlight child element moves with it.
        QCOMPARE(doc->element(moved).children.size(), 1);
        // After the memo leaves, the data band keeps separate open and close tags and does not go
        // back to a self-closing tag.
        QVERIFY(doc->toBytes().contains(datos + ">\n    </TfrxMasterData>\n"));
        // The moved memo's source keeps its spacing and character references byte for byte.
        QVERIFY(doc->toBytes().contains(
            "Height=\"20\"   Font.Name='Arial' Text=\"Bajas del a&#241;o&#13;&#10;por "
            "motivo\">\n        <TfrxMemoView.Highlight"));
        const QByteArray second = doc->toBytes();

        // A cell of the table stays in the table, wherever it is dropped.
        view = w.pageViews().first();
        item = view->pageScene()->itemFor(doc->findByName(u"Celda"_s));
        view->ensureVisible(item);
        // A cell dropped 90 lower only changes Top, as an object inside another object never
        // changes band.
        dragItem(view, item, QPointF(0, 90));
        QCOMPARE(parentName(doc, u"Celda"_s), u"Tabla"_s);
        QCOMPARE(doc->element(doc->findByName(u"Celda"_s)).value(u"Top"_s), u"90"_s);

        // Each undo gives back exactly the bytes before that step, and two redos reach the footer
        // state again.
        w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), second);
        w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), first);
        w.undoStack()->undo();
        QCOMPARE(doc->toBytes(), original);
        w.undoStack()->redo();
        w.undoStack()->redo();
        QCOMPARE(doc->toBytes(), second);
        QVERIFY(w.save());
        // The save writes exactly the document's current bytes, and the result loads without
        // error.
        QCOMPARE(readBytes(path), second);
        LoadError err;
        QVERIFY(TemplateDocument::load(path, &err));
    }

    void propertyPanelEditsTheSelection()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int a = w.document()->findByName(u"MemoCodigo"_s);
        const int b = w.document()->findByName(u"MemoDescripcion"_s);
        w.selectElements({a});
        QTableWidget* table = w.properties()->table();
        // Every attribute of the memo is listed, in the file's order.
        QStringList names;
        for (int r = 0; r < table->rowCount(); ++r)
            names << table->item(r, 0)->text();
        QStringList fileOrder;
        for (const auto& attr : w.document()->element(a).attrs)
            fileOrder << attr.name;
        QCOMPARE(names, fileOrder);
        // The frame type value is shown as readable text.
        QCOMPARE(table->item(w.properties()->rowOf(u"Frame.Typ"_s), 1)->text(), u"Todos los bordes"_s);

        // A typed editor for the width, applied to both selected memos.
        w.selectElements({a, b});
        const int row = w.properties()->rowOf(u"Width"_s);
        QVERIFY(row >= 0);
        // With two memos selected, a value they do not share is shown empty.
        QVERIFY(table->item(row, 1)->text().isEmpty()); // the two widths differ
        table->setCurrentCell(row, 1);
        // Editing a numeric attribute opens a double spin box as the cell editor.
        table->editItem(table->item(row, 1));
        auto* spin = table->findChild<QDoubleSpinBox*>();
        QVERIFY(spin);
        spin->setValue(150.5);
        QTest::keyClick(spin, Qt::Key_Return);
        // QTRY waits because the value may be applied through events after the editor commits; one
        // undo step covers both memos.
        QTRY_COMPARE(w.document()->element(a).value(u"Width"_s), u"150,5"_s);
        QCOMPARE(w.document()->element(b).value(u"Width"_s), u"150,5"_s);
        QCOMPARE(w.undoStack()->count(), 1);

        // A duplicate name is refused.
        w.selectElements({a});
        const int nameRow = w.properties()->rowOf(u"Name"_s);
        // Setting this data role on the value cell goes through the panel's edit path, here with a
        // name another object already has.
        table->item(nameRow, 1)->setData(Qt::UserRole + 1, u"MemoDescripcion"_s);
        QTRY_COMPARE(prompts.messages.size(), 1);
        // The refusal quotes the clashing name and the memo keeps its old Name.
        QVERIFY(prompts.messages.first().contains(u"Ya existe un objeto llamado «MemoDescripcion»."_s));
        QCOMPARE(w.document()->element(a).value(u"Name"_s), u"MemoCodigo"_s);
        w.undoStack()->setClean();
    }

    // Insert, delete, copy/paste, align and band commands each undo to the exact previous bytes.
    void editCommandsUndoExactly()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* view = w.pageViews().first();

        // Insert a memo by clicking on the master data band.
        w.action(u"insertarTexto"_s)->trigger();
        QCOMPARE(view->insertTag(), u"TfrxMemoView"_s);
        DesignItem* band = view->pageScene()->itemFor(w.document()->findByName(u"MasterData1"_s));
        view->ensureVisible(band);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->mapFromScene(band->mapToScene(QPointF(450, 10))));
        // The inserted memo gets an automatic name and a positive index, with the band as parent.
        const int added = w.document()->findByName(u"Memo1"_s);
        QVERIFY(added > 0);
        QCOMPARE(w.document()->element(w.document()->element(added).parent).value(u"Name"_s),
                 u"MasterData1"_s);
        QCOMPARE(w.selectedElements(), QList<int>{added});

        const int codigo = w.document()->findByName(u"MemoCodigoDato"_s);
        const int valor = w.document()->findByName(u"MemoValor"_s);
        w.selectElements({codigo, valor});
        w.action(u"alinearDerecha"_s)->trigger();
        // The first selected memo leads, with its right edge at 120, so MemoValor's Left is 120
        // less its width.
        QCOMPARE(w.document()->element(valor).value(u"Left"_s), u"1,8893"_s); // right edges at 120
        w.action(u"mismoTamano"_s)->trigger(); // already the same height; width follows the lead
        QCOMPARE(w.document()->element(valor).value(u"Width"_s), u"120"_s);

        w.selectElements({w.document()->findByName(u"Widget1"_s)});
        w.action(u"copiar"_s)->trigger();
        // The paste gets a fresh name and carries the copied element's one child.
        w.action(u"pegar"_s)->trigger();
        const int pasted = w.document()->findByName(u"Widget2"_s);
        QVERIFY(pasted > 0);
        QCOMPARE(w.document()->element(pasted).children.size(), 1);
        QCOMPARE(w.selectedElements(), QList<int>{pasted});

        w.selectElements({w.document()->findByName(u"Line1"_s), w.document()->findByName(u"PageFooter1"_s)});
        // Deleting the page footer takes its child memo with it.
        w.action(u"eliminar"_s)->trigger();
        QCOMPARE(w.document()->findByName(u"Line1"_s), -1);
        QCOMPARE(w.document()->findByName(u"MemoPagina"_s), -1);

        // A band insert action exists for each band tag; this one adds the report summary band as
        // a band item.
        w.action(u"banda_TfrxReportSummary"_s)->trigger();
        const int summary = w.document()->findByName(u"ReportSummary1"_s);
        QVERIFY(summary > 0);
        QCOMPARE(w.pageViews().first()->pageScene()->itemFor(summary)->isBand(), true);

        // The script tab edits the report's script.
        w.tabs()->setCurrentWidget(w.scriptEditor());
        w.scriptEditor()->setPlainText(u"begin\n  ShowMessage('hola');\nend."_s);
        // Leaving the script tab applies the editor's text to the report element, with newlines
        // stored as CR LF.
        w.tabs()->setCurrentIndex(0);
        QCOMPARE(w.document()->element(0).value(u"ScriptText.Text"_s),
                 u"begin\r\n  ShowMessage('hola');\r\nend."_s);

        QVERIFY(w.document()->toBytes() != original);
        // Undoing every command gives back the original bytes; redoing every command reinserts the
        // summary at the same index.
        while (w.undoStack()->canUndo())
            w.undoStack()->undo();
        QCOMPARE(w.document()->toBytes(), original);
        while (w.undoStack()->canRedo())
            w.undoStack()->redo();
        QCOMPARE(w.document()->findByName(u"ReportSummary1"_s), summary);
        w.undoStack()->setClean();
    }

    void closingWithChangesAsks()
    {
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.show();
        const int memo = w.document()->findByName(u"MemoValor"_s);
        // An edit made directly through the window marks it modified and puts the file name at the
        // start of the title.
        w.edit({w.document()->setAttribute(memo, u"HAlign"_s, u"haCenter"_s)}, u"x"_s);
        QVERIFY(w.windowTitle().startsWith(u"reporte.fr3"_s));

        // The first answer cancels the first close; the second discards the changes on the next
        // close.
        prompts.askAnswers = {QMessageBox::Cancel, QMessageBox::Discard};
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // Only one question was asked so far, naming the file.
        QCOMPARE(prompts.questions,
                 QStringList{u"El reporte «reporte.fr3» tiene cambios sin guardar. ¿Desea guardarlos?"_s});
        QVERIFY(w.close());
        // Discarding leaves the file as it was.
        QCOMPARE(readBytes(path), original);
    }

    void readOnlyFolderKeepsTheEdits()
    {
        QTemporaryDir dir;
        // The temporary folder keeps write permission for its owner, so it can be cleaned up
        // afterwards.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
        const QString folder = dir.filePath(u"Reportes"_s);
        QDir().mkpath(folder);
        const QString path = folder + u"/kinds.fr3"_s;
        writeBytes(path, readBytes(QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3")));
        const QByteArray original = readBytes(path);
        // The report's own folder loses its write permission, so the save cannot write its file or
        // a backup there.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        const int memo = w.document()->findByName(u"MemoValor"_s);
        w.edit({w.document()->setAttribute(memo, u"Text"_s, u"cambiado"_s)}, u"x"_s);
        // When running as root, permission bits do not stop writes, so the effective user id is
        // changed for the save and set back right after.
        const bool root = geteuid() == 0;
        if (root)
            QVERIFY(seteuid(65534) == 0);
        const bool saved = w.save();
        if (root)
            QVERIFY(seteuid(0) == 0);
        // Write permission is restored before the checks, so a failing check still leaves a folder
        // the temporary directory can remove.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!saved);
        QCOMPARE(prompts.messages.size(), 1);
        // The message quotes the folder in native form.
        QVERIFY2(prompts.messages.first().contains(u"«%1»"_s.arg(QDir::toNativeSeparators(folder))),
                 qPrintable(prompts.messages.first()));
        // A failed save keeps the edit in memory and the window modified, and leaves the file
        // untouched.
        QVERIFY(w.isModified());
        QCOMPARE(w.document()->element(memo).value(u"Text"_s), u"cambiado"_s);
        QCOMPARE(readBytes(path), original);
        w.undoStack()->setClean();
    }

    void newReportSavesAs()
    {
        QTemporaryDir dir;
        RecordingPrompts prompts;
        DesignerWindow w;
        // A new report has one page sized 210 by 297 millimetres, converted to pixels.
        w.newReport();
        QCOMPARE(w.pageViews().size(), 1);
        const QRectF paper = w.pageViews().first()->pageScene()->paperRect();
        QCOMPARE(std::lround(paper.width()), std::lround(210 * Fr3::kPxPerMm));
        QCOMPARE(std::lround(paper.height()), std::lround(297 * Fr3::kPxPerMm));
        w.insertBand(u"TfrxMasterData"_s);
        // The saved name has no extension; the save adds it, as the file path check below shows.
        prompts.saveAnswers = {dir.filePath(u"nuevo"_s)};
        QVERIFY(w.save());
        QCOMPARE(w.filePath(), dir.filePath(u"nuevo.fr3"_s));
        // The save dialog is recorded with the same report filter.
        QCOMPARE(prompts.openFilters, QStringList{u"Reportes (*.fr3)"_s});
        LoadError err;
        auto doc = TemplateDocument::load(w.filePath(), &err);
        QVERIFY(doc);
        QVERIFY(doc->findByName(u"MasterData1"_s) > 0);
        // The new file loads again with its data band and a Pascal script language set on the
        // report element.
        QCOMPARE(doc->element(0).value(u"ScriptLanguage"_s), u"PascalScript"_s);
    }

    // Every shared template opens, draws each page and takes a one-memo move touching only that memo.
    void sharedTemplatesOpenAndDraw_data()
    {
        QTest::addColumn<QString>("path");
        // One data row per shared template, named by file name.
        for (const auto& f : sharedTemplates())
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
        // A row of its own when the templates are missing, so the test skips instead of aborting.
        if (sharedTemplates().isEmpty())
            QTest::newRow("sin plantillas") << QString();
    }
    void sharedTemplatesOpenAndDraw()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("the shared fr3 templates are not beside the repository");
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The document's memo elements are counted against the memo items drawn across all pages.
        int memos = 0;
        for (const auto& e : w.document()->elements())
            memos += e.tag == u"TfrxMemoView";
        int drawn = 0;
        for (PageView* v : w.pageViews()) {
            // Each page tab is made current before its items are counted and its view is grabbed.
            w.tabs()->setCurrentWidget(v);
            for (auto* item : v->pageScene()->designItems())
                drawn += item->kind() == Fr3::Kind::Memo;
            const QImage image = v->grab().toImage();
            QVERIFY(!image.isNull());
        }
        QCOMPARE(drawn, memos);
        // Opening and drawing a shared template must raise no message.
        QVERIFY(prompts.messages.isEmpty());
    }

    // Both windows as a user first sees them: Spanish throughout, no cut or overlapping text, on
    // every page of a real template.
    void windowsSpeakSpanishAndFit()
    {
        // The environment variable names where screenshots go.
        const QString shots = qEnvironmentVariable("VELMORA_WALK_SHOTS");
        QStringList faults;
        TForm1 form;
        form.show();
        QApplication::processEvents();
        faults << velmora::test::inspectWindow(&form, u"TForm1"_s);
        velmora::test::saveShot(&form, shots, u"diseñador-inicio"_s);

        // Without the shared templates, the fixture stands in as the template.
        const QString path = sharedTemplates().isEmpty() ? QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3")
                                                         : sharedTemplates().at(2);
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.resize(1200, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (PageView* v : w.pageViews()) {
            w.tabs()->setCurrentWidget(v);
            QApplication::processEvents();
            // The tab text names each page in its fault labels and shot names.
            const QString page = w.tabs()->tabText(w.tabs()->currentIndex());
            faults << velmora::test::inspectWindow(&w, u"diseñador ["_s + page + u']');
            velmora::test::saveShot(&w, shots, u"diseñador-"_s + page);
        }
        // Every fault is logged before the verdict, so the log shows all of them and not only the
        // first.
        for (const QString& f : std::as_const(faults))
            qInfo().noquote() << f;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void hugeTemplateOpensAndScrolls()
    {
        QTemporaryDir dir;
        QString xml =
            u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.12\">\r\n"
            u"  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
            u"RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" LargeDesignHeight=\"True\">\r\n"_s;
        // Each of the 100 bands is 200 high and starts 220 below the previous one, from 20, so the
        // last ends at 20 + 99 * 220 + 200 = 22000.
        double top = 20;
        int n = 0;
        for (int b = 0; b < 100; ++b) {
            xml +=
                u"    <TfrxMasterData Name=\"MD%1\" Height=\"200\" Left=\"0\" Top=\"%2\" Width=\"718\">\r\n"_s
                    .arg(b)
                    .arg(top);
            // 40 memos per band in 4 columns 178 apart and 10 rows 19 apart; the last row's Top of
            // 171 plus 18 fits within the band's 200.
            for (int m = 0; m < 40; ++m, ++n)
                xml +=
                    u"      <TfrxMemoView Name=\"Memo%1\" Left=\"%2\" Top=\"%3\" Width=\"170\" Height=\"18\" "
                    u"Frame.Typ=\"15\" Text=\"Texto número %1\"/>\r\n"_s.arg(n)
                        .arg((m % 4) * 178)
                        .arg((m / 4) * 19);
            xml += u"    </TfrxMasterData>\r\n"_s;
            top += 220;
        }
        xml += u"  </TfrxReportPage>\r\n</TfrxReport>\r\n"_s;
        const QString path = dir.filePath(u"enorme.fr3"_s);
        writeBytes(path, xml.toUtf8());
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* v = w.pageViews().first();
        // 100 bands and 4000 memos give 4100 items.
        QCOMPARE(v->pageScene()->designItems().size(), 4100);
        QVERIFY(v->pageScene()->paperRect().height() > 22000);
        // Scrolling through eleven evenly spaced positions, from top to bottom, forces each part
        // of the page to be drawn.
        for (int i = 0; i <= 10; ++i) {
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum() * i / 10);
            QApplication::processEvents();
        }
        QVERIFY(!v->grab().isNull());
        // Opening, drawing and scrolling leave the bytes exactly as written.
        QCOMPARE(w.document()->toBytes(), xml.toUtf8());
    }

    // However deep a file nests, the designer draws it or says why it does not open it.
    void deepTemplatesDrawOrAreRefused()
    {
        auto nested = [](int memos) {
            QByteArray b(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"5.1.1\">\r\n"
                "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\r\n"
                "<TfrxMasterData Name=\"Datos\" Height=\"100\" Left=\"0\" Top=\"20\" Width=\"718\">\r\n");
            // Short tags when the file is deep, so that its size stays far below the limit.
            const QByteArray attributes = memos < 1000 ? " Left=\"1\" Top=\"1\" Width=\"50\" Text=\"x\"" : "";
            for (int i = 0; i < memos; ++i)
                b += "<TfrxMemoView Name=\"M" + QByteArray::number(i) + "\"" + attributes + ">\r\n";
            for (int i = 0; i < memos; ++i)
                b += "</TfrxMemoView>";
            return b + "\r\n</TfrxMasterData>\r\n</TfrxReportPage>\r\n</TfrxReport>\r\n";
        };
        QTemporaryDir dir;
        const QString deepest = dir.filePath(u"hondo.fr3"_s);
        // With report, page and band at levels 1 to 3, memo i sits at level 4 + i, so 253 memos
        // reach level 256.
        writeBytes(deepest, nested(253)); // report, page and band: 256 levels in all
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(deepest));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageView* v = w.pageViews().first();
        // 253 memos and the band give 254 items; the band comes first, so each memo's parent is
        // the item just before it.
        QCOMPARE(v->pageScene()->designItems().size(), 254);
        QCOMPARE(v->pageScene()->designItems().last()->parentItem(), v->pageScene()->designItems().at(252));
        QVERIFY(!v->grab().isNull());

        const QString deeper = dir.filePath(u"abismo.fr3"_s);
        writeBytes(deeper, nested(200000));
        QVERIFY(!w.openFile(deeper));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains(u"se anidan en más de 256 niveles (línea 258, columna"_s),
                 qPrintable(prompts.messages.first()));
        // A refused open keeps the window on the file it already had.
        QCOMPARE(w.filePath(), QFileInfo(deepest).absoluteFilePath());
    }

    // Damaged copies of real templates open and draw, or are refused with a message; none crashes
    // or hangs. Half keep their markup and get outlandish attribute values instead.
    void mutatedTemplatesDrawOrAreRefused()
    {
        QList<QByteArray> seeds;
        for (const auto& f : sharedTemplates() + handTemplates())
            seeds << readBytes(f);
        // Fixed seed and fragment list, so every run produces the same damaged files.
        velmora::test::Mutator mutator(20261213,
                                       {"<", ">", "/>", "</TfrxMemoView>",
                                        "<TfrxMemoView Left=\"1e308\" Width=\"nan\" Text=\"x\">",
                                        "<TfrxMasterData Height=\"-1e308\" Top=\"inf\" Width=\"1e308\">",
                                        "&#0;", "&amp;", "1e308", "-1e308"});
        const QList<QByteArray> values{"1e308",      "-1e308",      "nan",        "inf",
                                       "-inf",       "0",           "-0",         "1e-308",
                                       "4294967296", "-2147483648", "2147483647", "-99999999999",
                                       "",           "x",           "True",       "90",
                                       "270",        "-1",          "536870911",  QByteArray(1000, '9')};
        QTemporaryDir dir;
        RecordingPrompts prompts;
        DesignerWindow w;
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int opened = 0, refused = 0;
        // Sixty files: odd ones get markup fragments spliced in, even ones get extreme attribute
        // values. Each seed in turn is used for one of each, since the index is i / 2 modulo the
        // seed count.
        for (int i = 0; i < 60; ++i) {
            const QString path = dir.filePath(u"dañado%1.fr3"_s.arg(i));
            const QByteArray& seed = seeds.at(i / 2 % seeds.size());
            writeBytes(path, i % 2 ? mutator.mutate(seed) : mutator.mutateAttributes(seed, values));
            const qsizetype messages = prompts.messages.size();
            // An opened file must draw every page; a refused one must add exactly one message.
            if (w.openFile(path)) {
                for (PageView* v : w.pageViews()) {
                    w.tabs()->setCurrentWidget(v);
                    QVERIFY(!v->grab().isNull());
                }
                ++opened;
            } else {
                QCOMPARE(prompts.messages.size(), messages + 1);
                ++refused;
            }
        }
        // Both outcomes must happen at least once, so the damage neither always breaks loading nor
        // never does.
        QVERIFY(opened > 0);
        QVERIFY(refused > 0);
    }

    void legacyEncodingThroughTheDesigner()
    {
        QTemporaryDir dir;
        // This fixture is stored in a single-byte legacy encoding and must stay in it.
        const QString path = copyFixture(dir, QStringLiteral(DESIGNER_FIXTURES "/legacy1252.fr3"));
        const QByteArray original = readBytes(path);
        RecordingPrompts prompts;
        DesignerWindow w;
        QVERIFY(w.openFile(path));
        const int memo = w.document()->findByName(u"Memo2"_s);
        // The new text has characters outside ASCII, which must be written in the file's own
        // encoding and not as UTF-8.
        w.edit({w.document()->setAttribute(memo, u"Text"_s, u"Código ñandú"_s)}, u"x"_s);
        QVERIFY(w.save());
        QByteArray expected = original;
        // The literal is split after each hex escape because a hex escape takes every hex digit
        // that follows, so the next letter would be read as part of it.
        expected.replace("Text=\"C\xF3"
                         "digo\"",
                         "Text=\"C\xF3"
                         "digo \xF1"
                         "and\xFA\"");
        QCOMPARE(readBytes(path), expected);
    }
};

// Creates the QApplication the widgets need and runs every test slot.
QTEST_MAIN(TstDesignerWindow)
#include "tst_designer_window.moc"
