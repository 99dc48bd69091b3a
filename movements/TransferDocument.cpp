/*
 * Applies transfer commands to the card tables through Database. Each public command opens a
 * Transaction and reaches commit only as its last step, after every check that can throw
 * RuleError. send and giveBack check the quantity and hand over to split. split either reassigns a
 * whole DTRESP line or copies part of it into a new line, coded by SplitAssetCode. sendAll and
 * giveBackAll move lines in bulk by their OPERADO and CAMBIO marks. operate closes the CAMBIOS
 * document, writes DCAMBIOS history from the marked lines of the receiving card, and clears every
 * mark.
 */
#include "movements/TransferDocument.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dates.h"

#include <QSqlQuery>

namespace velmora {

const QString TransferDocument::kOneInProcess =
    QStringLiteral("No puede iniciar el ingreso de datos a otro cambio hasta que no haya finalizado en el "
                   "que tiene pendiente...");
const QString TransferDocument::kCardMissing = QStringLiteral("Una de las tarjetas no existe...");
const QString TransferDocument::kTooMany =
    QStringLiteral("La cantidad no puede ser superior a la ingresada en la tarjeta de responsabilidad...");
const QString TransferDocument::kZeroReturn = QStringLiteral("La cantidad a trasladar no puede ser \"0\"");

namespace {

// Raised by split when the CODDETALLE it was given has no row any more.
const QString kLineGone = QStringLiteral(
    "El activo ya no está en la tarjeta; otra estación lo movió. Actualice la lista por favor.");

// Builds the bound-parameter map every query here takes; a name given twice keeps its last value,
// since QVariantMap::insert replaces.
QVariantMap params(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    QVariantMap m;
    for (const auto& [k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

TransferDocument::TransferDocument(Database& db) : m_db(db) {}

QString TransferDocument::SplitAssetCode(const QString& codClasi, qlonglong unit, qlonglong codDetalle,
                                         int year)
{
    // Worked: ("0105", 3, 812, 2024) gives "0105/3-/812/2024", 16 characters; the year is padded
    // to four digits, so 987 prints as "0987".
    return codClasi + u'/' + QString::number(unit) + QStringLiteral("-/") + QString::number(codDetalle) +
           u'/' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

qlonglong TransferDocument::documentInProcess()
{
    // coalesce turns the max over no matching rows into 0, which callers read as none; with
    // several rows marked, the highest number is returned.
    return m_db
        .scalar(QStringLiteral("select coalesce(max(CODIGO), 0) from CAMBIOS where ENPROCESO = :yes"),
                params({{"yes", 1}}))
        .toLongLong();
}

void TransferDocument::checkNoneInProcess()
{
    if (documentInProcess() != 0)
        throw RuleError(kOneInProcess);
}

void TransferDocument::requireCard(qlonglong card)
{
    // Counts TRESP rows with that card number; zero raises kCardMissing before the caller has
    // written anything.
    const QVariant found = m_db.scalar(QStringLiteral("select count(*) from TRESP where CODTARJETA = :c"),
                                       params({{"c", card}}));
    if (found.toLongLong() == 0)
        throw RuleError(kCardMissing);
}

qlonglong TransferDocument::send(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today)
{
    // The quantity is checked before split opens its transaction, so a refused move reads nothing
    // from the database.
    if (quantity <= 0)
        throw RuleError(kZeroReturn);
    return split(codDetalle, toCard, quantity, today, true);
}

qlonglong TransferDocument::giveBack(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today)
{
    if (quantity <= 0)
        throw RuleError(kZeroReturn);
    return split(codDetalle, toCard, quantity, today, false);
}

qlonglong TransferDocument::split(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today,
                                  bool sending)
{
    Transaction t(m_db);
    requireCard(toCard);
    // The line as stored now: another workstation may have moved it since the list was read.
    QSqlQuery src = m_db.exec(QStringLiteral("select CANTIDAD, CODCLASI from DTRESP where CODDETALLE = :d"),
                              params({{"d", codDetalle}}));
    if (!src.next())
        throw RuleError(kLineGone);
    const qlonglong have = src.value(0).toLongLong();
    const QString codClasi = src.value(1).toString();
    // A quantity above the stored CANTIDAD is refused; an equal one takes the whole-line path, a
    // smaller one splits.
    if (quantity > have)
        throw RuleError(kTooMany);

    // Moving every unit keeps the row, so the caller gets back the same CODDETALLE it passed.
    if (quantity == have) {
        // The whole line changes card; on either side it stays in transit until "Operar".
        m_db.exec(QStringLiteral("update DTRESP set CODTARJETA = :to, CAMBIO = :yes where CODDETALLE = :d"),
                  params({{"to", toCard}, {"yes", 1}, {"d", codDetalle}}));
        t.commit();
        return codDetalle;
    }

    // The new line copies the source row, with the receiving card, the moved units, today's date
    // and OPERADO=1. IMPORTE is COSTO times those units, and CAMBIO is set only when sending.
    // CODIGO holds a placeholder until the line's own number is known. Worked: 4 of 10 units at
    // COSTO 25 give CANTIDAD 4, IMPORTE 100.
    QSqlQuery ins = m_db.exec(
        QStringLiteral(
            "insert into DTRESP (CODTARJETA, CODCLASI, CODIGO, DESCRIPCION, LOCALIZACION, CANTIDAD, COSTO, "
            "IMPORTE, "
            "  FUNGIBLE, DEPRECIABLE, OPERADO, PORDEPREC, VALORRESCATE, FECHAINGRESO, DEPRECDESDE, CAMBIO) "
            "select :to, CODCLASI, :tmpcode, DESCRIPCION, LOCALIZACION, :n, COSTO, COSTO * :n, "
            "  FUNGIBLE, DEPRECIABLE, :yes, PORDEPREC, VALORRESCATE, :today, DEPRECDESDE, :cambio "
            "from DTRESP where CODDETALLE = :d"),
        params({{"to", toCard},
                {"tmpcode", QString::number(codDetalle)},
                {"n", quantity},
                {"yes", 1},
                {"today", dates::toStored(today)},
                {"cambio", sending ? 1 : 0},
                {"d", codDetalle}}));
    // The code needs the new CODDETALLE from the insert and the receiving card's UNIDADOPERATIVA,
    // so a second update writes it.
    const qlonglong newLine = ins.lastInsertId().toLongLong();

    const qlonglong unit =
        m_db.scalar(QStringLiteral("select UNIDADOPERATIVA from TRESP where CODTARJETA = :c"),
                    params({{"c", toCard}}))
            .toLongLong();
    const QString code = SplitAssetCode(codClasi, unit, newLine, today.year());
    // The length check runs after the insert but before commit, inside the same transaction.
    if (code.size() > kCodeSize)
        throw RuleError(
            QStringLiteral("El código del activo trasladado, %1, pasa de los %2 caracteres que admite "
                           "el código. No se trasladó nada.")
                .arg(code)
                .arg(kCodeSize));
    m_db.exec(QStringLiteral("update DTRESP set CODIGO = :code where CODDETALLE = :d"),
              params({{"code", code}, {"d", newLine}}));

    // The source keeps the rest; a line of the receiving list keeps its in-transit mark.
    const qlonglong rest = have - quantity;
    // Continuing 4 of 10, the source keeps CANTIDAD 6 and IMPORTE COSTO*6. Giving back also marks
    // that remainder CAMBIO=1; sending leaves its mark as it was.
    if (sending)
        m_db.exec(QStringLiteral(
                      "update DTRESP set CANTIDAD = :rest, IMPORTE = COSTO * :rest where CODDETALLE = :d"),
                  params({{"rest", rest}, {"d", codDetalle}}));
    else
        m_db.exec(QStringLiteral("update DTRESP set CANTIDAD = :rest, IMPORTE = COSTO * :rest, CAMBIO = :yes "
                                 "where CODDETALLE = :d"),
                  params({{"rest", rest}, {"yes", 1}, {"d", codDetalle}}));
    t.commit();
    return newLine;
}

int TransferDocument::sendAll(qlonglong fromCard, qlonglong toCard)
{
    Transaction t(m_db);
    requireCard(fromCard);
    requireCard(toCard);
    // Only OPERADO lines move, whatever their RETIRADO; the count returned is the driver's
    // affected-row count.
    QSqlQuery q = m_db.exec(QStringLiteral("update DTRESP set CAMBIO = :yes, CODTARJETA = :to "
                                           "where CODTARJETA = :from and OPERADO = :yes"),
                            params({{"yes", 1}, {"to", toCard}, {"from", fromCard}}));
    const int n = q.numRowsAffected();
    t.commit();
    return n;
}

int TransferDocument::giveBackAll(qlonglong receivingCard, qlonglong deliveringCard)
{
    Transaction t(m_db);
    requireCard(receivingCard);
    requireCard(deliveringCard);
    // Only lines both operated and marked in transit go back, losing the mark. Unmarked lines of
    // receivingCard stay where they are.
    QSqlQuery q = m_db.exec(QStringLiteral("update DTRESP set CAMBIO = :no, CODTARJETA = :to "
                                           "where CODTARJETA = :from and OPERADO = :yes and CAMBIO = :yes"),
                            params({{"no", 0}, {"yes", 1}, {"to", deliveringCard}, {"from", receivingCard}}));
    const int n = q.numRowsAffected();
    t.commit();
    return n;
}

int TransferDocument::operate(qlonglong document, qlonglong deliveringCard, qlonglong receivingCard)
{
    Transaction t(m_db);
    // The ENPROCESO=1 condition makes closing a check-and-set: a document already closed elsewhere
    // matches no row, and nothing else is written.
    QSqlQuery closeDoc = m_db.exec(
        QStringLiteral(
            "update CAMBIOS set ENPROCESO = :no, OPERADO = :yes where CODIGO = :c and ENPROCESO = :yes"),
        params({{"no", 0}, {"yes", 1}, {"c", document}}));
    if (closeDoc.numRowsAffected() != 1)
        throw RuleError(
            QStringLiteral("El cambio %1 ya no está en proceso; otra estación lo operó.").arg(document));

    // The delivering card's employee is stored in every history row as the previous holder, the
    // receiving card's as the current one.
    auto employeeOf = [this](qlonglong card) {
        return m_db.scalar(QStringLiteral("select EMPLEADO from TRESP where CODTARJETA = :c"),
                           params({{"c", card}}));
    };
    const QVariant before = employeeOf(deliveringCard);
    const QVariant after = employeeOf(receivingCard);

    // History rows: the receiving list as it stands, first to last.
    Dataset QDCAM(m_db, QStringLiteral("QDCAM"));
    QDCAM.setSql(QStringLiteral("select * from DCAMBIOS where CODIGOCAMBIOS = :CODIGO"));
    QDCAM.setUpdateTable(QStringLiteral("DCAMBIOS"));
    // A null CODIGO matches no row, since = NULL is never true in SQL. The dataset therefore opens
    // empty and only appends DCAMBIOS rows.
    QDCAM.setParam(QStringLiteral("CODIGO"), QVariant(QMetaType(QMetaType::LongLong)));
    QDCAM.open();
    QSqlQuery lines = m_db.exec(QStringLiteral("select CODIGO, CANTIDAD, LOCALIZACION from DTRESP "
                                               "where CODTARJETA = :r and OPERADO = :yes and RETIRADO = :no "
                                               "and CAMBIO = :yes order by CODDETALLE"),
                                params({{"r", receivingCard}, {"yes", 1}, {"no", 0}}));
    QList<QVariantList> moved;
    while (lines.next())
        moved << QVariantList{lines.value(0), lines.value(1), lines.value(2)};
    // Lines are copied out and the select finished before QDCAM posts, so its result set is
    // released before the inserts run on the same database.
    lines.finish();
    for (const QVariantList& line : moved) {
        QDCAM.append();
        QDCAM.setValue(QStringLiteral("CODIGOCAMBIOS"), document);
        QDCAM.setValue(QStringLiteral("CODBIENENTREGADO"), line[0]);
        QDCAM.setValue(QStringLiteral("CANTIDAD"), line[1]);
        QDCAM.setValue(QStringLiteral("CODEMPANT"), before);
        QDCAM.setValue(QStringLiteral("CODEMPACT"), after);
        QDCAM.setValue(QStringLiteral("LOCALIZACIONANT"), line[2]);
        QDCAM.setValue(QStringLiteral("LOCALIZACIONACT"), line[2]);
        QDCAM.post();
    }
    // One history row was posted per line read, so the count of lines read is the count written.
    const int written = int(moved.size());
    QDCAM.close();

    // Every mark in the table goes: only one document is ever in process.
    m_db.exec(QStringLiteral("update DTRESP set CAMBIO = :no, OPERADO = :yes where CAMBIO = :yes"),
              params({{"no", 0}, {"yes", 1}}));
    t.commit();
    return written;
}

} // namespace velmora
