#pragma once

#include "data/DM1.h"
#include "data/Database.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace velmora::test {

// Rows for a small organisation, inserted before the program opens the file.
struct Unit
{
    int code;
    const char* name;
};
struct Employee
{
    const char* code;
    int unit;
    const char* name;
    int position = 1;
};

inline void addUnits(TestDb& db, std::initializer_list<Unit> units)
{
    for (const Unit& u : units)
        db.insert(QStringLiteral("UNIDADOP"), {{QStringLiteral("CODUNIDAD"), u.code},
                                               {QStringLiteral("NOMBREUNIDAD"), QString::fromUtf8(u.name)}});
}

inline void addEmployees(TestDb& db, std::initializer_list<Employee> employees)
{
    for (const Employee& e : employees)
        db.insert(QStringLiteral("EMPLEADOS"), {{QStringLiteral("CODEMPLEADO"), QString::fromLatin1(e.code)},
                                                {QStringLiteral("UNIDADOP"), e.unit},
                                                {QStringLiteral("NOMBRE"), QString::fromUtf8(e.name)},
                                                {QStringLiteral("PUESTO"), e.position}});
}

inline void addPositions(TestDb& db, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        db.insert(QStringLiteral("PUESTOS"), {{QStringLiteral("NOMBREPUESTO"), QString::fromUtf8(n)}});
}

inline QVariant valueIn(TestDb& db, const QString& sql, const QVariantMap& params = {})
{
    return db.db().scalar(sql, params);
}

// The first column of every row, joined with commas (both engines; neither has the other's aggregate).
inline QString joinedIn(TestDb& db, const QString& sql)
{
    QSqlQuery q = db.db().exec(sql);
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values.join(u',');
}

// Types text key by key, accented letters included (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Replaces a box's text as the user would: select it all and type over it.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        typeText(edit, text);
}

// Chooses an item of a bound drop-down by keyboard, as a user would.
inline void chooseItem(QComboBox* combo, const QString& text)
{
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(QStringLiteral("no \"%1\" in the list").arg(text)));
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Types into the cell under a grid's cursor through its editor; `finish` is the key that ends it.
inline void typeInCell(QTableView* grid, const QString& text, Qt::Key finish)
{
    // Tab out of a cell opens the next one by itself.
    if (!grid->indexWidget(grid->currentIndex()))
        grid->edit(grid->currentIndex());
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    QVERIFY2(editor, "the cell opened no editor");
    auto* line = qobject_cast<QLineEdit*>(editor);
    QVERIFY(line);
    line->selectAll();
    typeText(line, text);
    QTest::keyClick(line, finish);
    // The editor hands its text over once the key has been processed.
    QCoreApplication::processEvents();
}

} // namespace velmora::test
