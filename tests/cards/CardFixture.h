#pragma once

#include "app/TFMain.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestEngine.h"

#include <QLineEdit>
#include <QTest>

// A small inventory: one unit, two positions, three employees (two of them namesakes), two
// classifications; cards and lines are added by each test.
namespace velmora::test {

inline void seedCatalogues(TestDb& db)
{
    db.insert(QStringLiteral("UNIDADOP"),
              {{"CODUNIDAD", 1}, {"NOMBREUNIDAD", QStringLiteral("CONTABILIDAD")}});
    db.insert(QStringLiteral("UNIDADOP"), {{"CODUNIDAD", 2}, {"NOMBREUNIDAD", QStringLiteral("BODEGA")}});
    db.insert(QStringLiteral("PUESTOS"), {{"CODPUESTO", 1}, {"NOMBREPUESTO", QStringLiteral("CONTADOR")}});
    db.insert(QStringLiteral("PUESTOS"), {{"CODPUESTO", 2}, {"NOMBREPUESTO", QStringLiteral("AUXILIAR")}});
    db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00001")},
                                            {"UNIDADOP", 1},
                                            {"NOMBRE", QStringLiteral("ANA PÉREZ")},
                                            {"DIRECCION", QStringLiteral("Calle Real 12")},
                                            {"PUESTO", 1}});
    db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00002")},
                                            {"UNIDADOP", 1},
                                            {"NOMBRE", QStringLiteral("LUIS GÓMEZ")},
                                            {"PUESTO", 2}});
    db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00003")},
                                            {"UNIDADOP", 2},
                                            {"NOMBRE", QStringLiteral("ANA PÉREZ")},
                                            {"PUESTO", 2}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("0101")}, {"CLASIFICACION", QStringLiteral("MUEBLES")}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("07")}, {"CLASIFICACION", QStringLiteral("EQUIPO DE CÓMPUTO")}});
}

inline qlonglong addCard(TestDb& db, const QString& employee, int position = 1, int unit = 1)
{
    return db.insert(QStringLiteral("TRESP"),
                     {{"EMPLEADO", employee}, {"PUESTO", position}, {"UNIDADOPERATIVA", unit}});
}

// A line with sensible values; `extra` overrides or adds columns.
inline qlonglong addLine(TestDb& db, qlonglong card, const QString& code, const QVariantMap& extra = {})
{
    QVariantMap v{{"CODTARJETA", card},
                  {"CODCLASI", QStringLiteral("0101")},
                  {"CODIGO", code},
                  {"DESCRIPCION", QStringLiteral("SILLA ") + code},
                  {"CANTIDAD", 1},
                  {"COSTO", 100 * 10000},
                  {"IMPORTE", 100 * 10000},
                  {"DEPRECIABLE", 1},
                  {"FECHAINGRESO", QStringLiteral("2014-03-15")}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return db.insert(QStringLiteral("DTRESP"), v);
}

inline QVariant lineValue(TestDb& db, qlonglong line, const QString& column)
{
    return db.db().scalar(
        QStringLiteral("select %1 from DTRESP where CODDETALLE = :d").arg(db.db().name(column)),
        {{QStringLiteral("d"), line}});
}

// Opens the card of an employee as the card command does: the data module positioned on the
// employee's unit and employee, then the main window's card hook.
inline TFTarjeta* openCardOf(const QString& unit, const QString& code)
{
    DM1->UNI->locate(QStringLiteral("CODUNIDAD"), unit.toInt());
    DM1->EMP->locate(QStringLiteral("CODEMPLEADO"), code);
    TFMain::instance()->openCardEditor(DM1->EMP->text(QStringLiteral("NOMBRE")));
    QCoreApplication::processEvents(); // lays the window out, as the event loop would
    return qobject_cast<TFTarjeta*>(
        TFMain::instance()->findChildWindow(TFTarjeta::captionFor(DM1->EMP->text(QStringLiteral("NOMBRE")))));
}

inline int cardWindowCount()
{
    int n = 0;
    for (QWidget* w : TFMain::instance()->childWindows())
        if (qobject_cast<TFTarjeta*>(w))
            ++n;
    return n;
}

// Types as the user does: the box's text is selected and typed over.
inline void typeOver(QWidget* box, const QString& text)
{
    box->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
            return;
        }
    }
    QTest::keyClicks(box, text);
}

} // namespace velmora::test
