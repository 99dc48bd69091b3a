/*
 * Keeps disposal documents (BAJAS rows) and the card lines (DTRESP rows) chosen into them, as SQL
 * updates on the shared Database. A line moves from available (OPERADO = 1, RETIRADO = 0,
 * SELECCIONADO = 0) to chosen (SELECCIONADO = 1, CODIGORETIRO = document), and operate() moves it
 * to retired (RETIRADO = 1, SELECCIONADO = 0). The commands that choose or operate call
 * requireOpen inside their transaction before writing, so a document already operated refuses
 * them. Each method returns the rows its updates counted through numRowsAffected.
 */
#include "movements/DisposalDocument.h"

#include "data/Database.h"
#include "data/Dates.h"

namespace velmora {

const QString DisposalDocument::kOnlyOneOpen = QStringLiteral(
    "No puede agregar un nuevo registro de bajas hasta que no haya operado el actual que está en edición...");
const QString DisposalDocument::kAlreadyOperated =
    QStringLiteral("El documento de bajas ya fue operado o no existe. Actualice los datos.");

// The left join keeps the card's employee even when EMPLEADOS has no matching row, and coalesce
// then gives unit 0; when no TRESP row has this card, q.next() is false and the empty holder is
// returned.
DisposalDocument::Holder DisposalDocument::holderOfCard(qlonglong card) const
{
    Holder h;
    QSqlQuery q =
        m_db.exec(QStringLiteral("select TRESP.EMPLEADO, coalesce(EMPLEADOS.UNIDADOP, 0) "
                                 "from TRESP left join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
                                 "where TRESP.CODTARJETA = :card"),
                  {{QStringLiteral("card"), card}});
    if (q.next()) {
        h.employee = q.value(0).toString();
        h.unit = q.value(1).toInt();
    }
    return h;
}

int DisposalDocument::openDocument() const
{
    // min picks the lowest number when several are unoperated; coalesce turns the null of an empty
    // set into 0.
    return m_db.scalar(QStringLiteral("select coalesce(min(CODIGOBAJAS), 0) from BAJAS where OPERADO = 0"))
        .toInt();
}

// With `except` at 0 every unoperated document counts: when document 5 is unoperated,
// checkNoOtherOpen(5) passes and checkNoOtherOpen() throws.
void DisposalDocument::checkNoOtherOpen(int except) const
{
    const int others =
        m_db.scalar(QStringLiteral("select count(*) from BAJAS where OPERADO = 0 and CODIGOBAJAS <> :d"),
                    {{QStringLiteral("d"), except}})
            .toInt();
    if (others > 0)
        throw RuleError(kOnlyOneOpen);
}

// A number with no BAJAS row also counts 0, so a missing document and an operated one get the same
// refusal.
void DisposalDocument::requireOpen(int document) const
{
    const int open =
        m_db.scalar(QStringLiteral("select count(*) from BAJAS where CODIGOBAJAS = :d and OPERADO = 0"),
                    {{QStringLiteral("d"), document}})
            .toInt();
    if (open == 0)
        throw RuleError(kAlreadyOperated);
}

int DisposalDocument::chooseLines(int document, const QList<qlonglong>& lines)
{
    Transaction t(m_db);
    // Checked before any update, so a refusal throws before anything is written.
    requireOpen(document);
    int changed = 0;
    // The where clause skips lines that are uncommitted, retired or already chosen, counting them
    // 0 instead of refusing; a line listed twice counts once, because the second update finds
    // SELECCIONADO = 1.
    for (const qlonglong line : lines)
        changed += m_db.exec(QStringLiteral("update DTRESP set SELECCIONADO = 1, CODIGORETIRO = :doc "
                                            "where CODDETALLE = :line and OPERADO = 1 and RETIRADO = 0 "
                                            "and SELECCIONADO = 0"),
                             {{QStringLiteral("doc"), document}, {QStringLiteral("line"), line}})
                       .numRowsAffected();
    t.commit();
    return changed;
}

// There is no open check here, so lines of any document can be released; retired lines are left as
// they are.
int DisposalDocument::unchooseLines(const QList<qlonglong>& lines)
{
    Transaction t(m_db);
    int changed = 0;
    for (const qlonglong line : lines)
        changed += m_db.exec(QStringLiteral("update DTRESP set SELECCIONADO = 0 "
                                            "where CODDETALLE = :line and SELECCIONADO = 1 and RETIRADO = 0"),
                             {{QStringLiteral("line"), line}})
                       .numRowsAffected();
    t.commit();
    return changed;
}

int DisposalDocument::chooseCard(int document, qlonglong card)
{
    Transaction t(m_db);
    requireOpen(document);
    const int changed =
        m_db.exec(QStringLiteral("update DTRESP set SELECCIONADO = 1, CODIGORETIRO = :doc "
                                 "where CODTARJETA = :card and OPERADO = 1 and RETIRADO = 0 and SELECCIONADO = 0"),
                  {{QStringLiteral("doc"), document}, {QStringLiteral("card"), card}})
            .numRowsAffected();
    t.commit();
    return changed;
}

int DisposalDocument::unchooseDocument(int document)
{
    // A single statement needs no Transaction; there is no open check either.
    return m_db
        .exec(QStringLiteral("update DTRESP set SELECCIONADO = 0 "
                             "where CODIGORETIRO = :doc and SELECCIONADO = 1 and RETIRADO = 0"),
              {{QStringLiteral("doc"), document}})
        .numRowsAffected();
}

int DisposalDocument::unchooseAll()
{
    Transaction t(m_db);
    // Clears every chosen line in the table, whatever document its CODIGORETIRO names.
    const int changed = m_db.exec(QStringLiteral("update DTRESP set SELECCIONADO = 0 where SELECCIONADO = 1"))
                            .numRowsAffected();
    t.commit();
    return changed;
}

int DisposalDocument::operate(int document, const QDate& retirementDate)
{
    Transaction t(m_db);
    requireOpen(document);
    // Lines are retired first; the retired rows keep CODIGORETIRO, which still ties them to this
    // document.
    const int retired =
        m_db.exec(
                QStringLiteral(
                    "update DTRESP set RETIRADO = 1, FECHARETIRO = :day, SELECCIONADO = 0 "
                    "where CODIGORETIRO = :doc and SELECCIONADO = 1 and OPERADO = 1 and RETIRADO = 0"),
                {{QStringLiteral("day"), dates::toStored(retirementDate)}, {QStringLiteral("doc"), document}})
            .numRowsAffected();
    // A null CODTARJETA becomes 0 and is passed on to holderOfCard as card 0.
    const qlonglong card =
        m_db.scalar(QStringLiteral("select coalesce(CODTARJETA, 0) from BAJAS where CODIGOBAJAS = :d"),
                    {{QStringLiteral("d"), document}})
            .toLongLong();
    // The holder is read at the moment of operating, from the card's present employee and that
    // employee's present unit.
    const Holder h = holderOfCard(card);
    // The OPERADO = 0 test repeats the open check in the same statement that closes the document.
    const int closed =
        m_db.exec(QStringLiteral("update BAJAS set OPERADO = 1, EMPLEADO = :emp, UNIDADOPERATIVA = :unit "
                                 "where CODIGOBAJAS = :doc and OPERADO = 0"),
                  {{QStringLiteral("emp"), h.employee},
                   {QStringLiteral("unit"), h.unit},
                   {QStringLiteral("doc"), document}})
            .numRowsAffected();
    // When the closing update matched no row, throwing before commit() leaves the retirements
    // above uncommitted.
    if (closed != 1)
        throw RuleError(kAlreadyOperated);
    t.commit();
    return retired;
}

} // namespace velmora
