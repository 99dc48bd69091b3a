// What a dataset holds after reading a row: for every kind of column and for expressions, the value's
// type and value as each engine hands them over (nulls typed, dates in the stored text form), so a
// change in how rows are read cannot change what windows, reports and write-backs see.
#include "TempInventory.h"

#include "data/Dataset.h"
#include "data/RowStore.h"

#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// A value as "type:value"; a null as "null type". Doubles with every digit, bytes in hex.
QString describe(const QVariant& v)
{
    // The type name is taken before the validity check. An invalid QVariant may have no name,
    // hence the "invalid" fallback. A null keeps its type, so the two engines' kinds of null stay
    // distinguishable.
    const QString type = QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "invalid");
    if (!v.isValid())
        return QStringLiteral("invalid");
    if (v.isNull())
        return QStringLiteral("null ") + type;
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // lost low bit shows as a changed string.
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QByteArray:
        // Hex keeps zero and non-printable bytes visible and comparable as text.
        text = QString::fromLatin1(v.toByteArray().toHex());
        break;
    default:
        text = v.toString();
    }
    return type + u':' + text;
}

// The full line: every kind of column, non-ASCII text (one character outside the BMP), money near
// the largest stored, negative numbers, a date with its time, bools set.
const QString kFull = QStringLiteral(
    "insert into DTRESP (CODTARJETA, CODCLASI, CODIGO, DESCRIPCION, CANTIDAD, COSTO, IMPORTE, FUNGIBLE, "
    "DEPRECIABLE, PORDEPREC, VALORRESCATE, FECHAINGRESO, DEPRECDESDE, NOTAS) values (7, :clasi, "
    ":codigo, :descr, -3, :costo, :importe, 1, 0, :pct, 0, :ingreso, :desde, :notas)");

} // namespace

class TstRowRead : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests. The init/cleanup pair then gives each test a fresh inventory
    // with the same four rows.
    void initTestCase() { test::requireServerIfAsked(); }
    void init();
    void cleanup() { m_inv.reset(); }

    void valuesAsRead_data();
    void valuesAsRead();
    void pagesReadTheSameValues();
    void refusedStatementSaysWhy();

private:
    // Owns the current test's temporary inventory; cleanup drops it before the next init builds
    // another.
    std::unique_ptr<TempInventory> m_inv;
};

void TstRowRead::init()
{
    m_inv = std::make_unique<TempInventory>();
    Database& db = m_inv->db();
    // Money columns are bound as raw qlonglong counts, and dates as text in the exact form the
    // cases expect back.
    db.exec(kFull, {{"clasi", QStringLiteral("ÁÉ-ñ")},
                    {"codigo", QStringLiteral("0201-ÑANDÚ")},
                    {"descr", QString::fromUtf8("Niño “güero” ☃ 𝄞 'x'")},
                    {"costo", qlonglong(922337203685477000LL)},
                    {"importe", qlonglong(-1234567890123456LL)},
                    {"pct", -12.345678901234567},
                    {"ingreso", QStringLiteral("2014-03-05")},
                    {"desde", QStringLiteral("2014-03-05T10:30:15")},
                    {"notas", QStringLiteral("línea 1\nlínea 2\t\"fin\"")}});
    // Every column it may leave empty left empty.
    db.exec(QStringLiteral("insert into DTRESP (CODTARJETA) values (null)"));
    // The explicit length 7 keeps the leading and embedded zero bytes. A QByteArray built from the
    // bare char pointer would stop at the first zero byte.
    db.exec(QStringLiteral("insert into DATOS (RAZONSOCIAL, LOGO) values ('A', :logo)"),
            {{"logo", QByteArray("\x00\x01\xff\x7f\x00 z", 7)}});
    // This logo-less row becomes row 1 of the logo query, the null blob case.
    db.exec(QStringLiteral("insert into DATOS (RAZONSOCIAL) values ('B')"));
}

void TstRowRead::valuesAsRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table"); // the update table, giving the columns' types
    QTest::addColumn<QString>("field");
    // Row 0 is the full line and row 1 the empty one, because the query orders by the autonumber
    // and the full line was inserted first.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("onFile");
    QTest::addColumn<QString>("onServer");

    // All column cases share this query. DTRESP is set as update table, so the schema supplies the
    // column types.
    const QString lines = QStringLiteral("select * from DTRESP order by CODDETALLE");
    const QString dtresp = QStringLiteral("DTRESP");
    struct Case
    {
        const char* name;
        const char* field;
        int row;
        const char* onFile;
        const char* onServer;
    };
    // The file engine hands integers over as qlonglong, and its nulls as untyped QString nulls.
    // The server gives int for integers and nulls that keep the column type. OPERADO is set by
    // neither insert yet reads 0, the column default rather than null.
    const Case cases[] = {
        {"autonumber", "CODDETALLE", 0, "qlonglong:1", "int:1"},
        {"integer", "CODTARJETA", 0, "qlonglong:7", "int:7"},
        {"negative integer", "CANTIDAD", 0, "qlonglong:-3", "int:-3"},
        {"text", "CODCLASI", 0, "QString:ÁÉ-ñ", "QString:ÁÉ-ñ"},
        {"text outside the BMP", "DESCRIPCION", 0, "QString:Niño “güero” ☃ 𝄞 'x'",
         "QString:Niño “güero” ☃ 𝄞 'x'"},
        {"memo", "NOTAS", 0, "QString:línea 1\nlínea 2\t\"fin\"", "QString:línea 1\nlínea 2\t\"fin\""},
        {"large money", "COSTO", 0, "qlonglong:922337203685477000", "qlonglong:922337203685477000"},
        {"negative money", "IMPORTE", 0, "qlonglong:-1234567890123456", "qlonglong:-1234567890123456"},
        {"zero money", "VALORRESCATE", 0, "qlonglong:0", "qlonglong:0"},
        {"double", "PORDEPREC", 0, "double:-12.345678901234567", "double:-12.345678901234567"},
        {"bool set", "FUNGIBLE", 0, "qlonglong:1", "int:1"},
        {"bool clear", "DEPRECIABLE", 0, "qlonglong:0", "int:0"},
        {"date", "FECHAINGRESO", 0, "QString:2014-03-05", "QString:2014-03-05"},
        {"date with time", "DEPRECDESDE", 0, "QString:2014-03-05T10:30:15", "QString:2014-03-05T10:30:15"},
        {"null integer", "CODTARJETA", 1, "null QString", "null int"},
        {"null text", "CODIGO", 1, "null QString", "null QString"},
        {"null memo", "NOTAS", 1, "null QString", "null QString"},
        {"null money", "COSTO", 1, "null QString", "null qlonglong"},
        {"null double", "PORDEPREC", 1, "null QString", "null double"},
        {"null date", "FECHAINGRESO", 1, "null QString", "null QDateTime"},
        {"bool by default", "OPERADO", 1, "qlonglong:0", "int:0"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << lines << dtresp << QString::fromLatin1(c.field) << c.row
                              << QString::fromUtf8(c.onFile) << QString::fromUtf8(c.onServer);

    // Ordering by CODDATOS puts the row with bytes at 0 and the row without at 1.
    const QString logo = QStringLiteral("select CODDATOS, LOGO from DATOS order by CODDATOS");
    QTest::newRow("blob") << logo << QStringLiteral("DATOS") << "LOGO" << 0
                          << "QByteArray:0001ff7f00207a" << "QByteArray:0001ff7f00207a";
    QTest::newRow("null blob") << logo << QStringLiteral("DATOS") << "LOGO" << 1 << "null QString"
                               << "null QByteArray";

    // Columns no schema knows: as the engine types the expression.
    const QString exprs = QStringLiteral(
        "select count(*) as N, sum(COSTO) as S, max(DESCRIPCION) as T, min(CANTIDAD) * 2 as D, "
        "max(PORDEPREC) / 2 as R, max(FECHAINGRESO) as F, max(NOTAS) as M from DTRESP");
    struct Expr
    {
        const char* name;
        const char* field;
        const char* onFile;
        const char* onServer;
    };
    // Without an update table each type is whatever the engine reports for the expression. On the
    // server the sum of money arrives as a double, shown with 17 digits, while the file engine
    // keeps it as qlonglong.
    const Expr expressions[] = {
        {"count", "N", "qlonglong:2", "qlonglong:2"},
        {"sum of money", "S", "qlonglong:922337203685477000", "double:9.2233720368547699e+17"},
        {"text expression", "T", "QString:Niño “güero” ☃ 𝄞 'x'", "QString:Niño “güero” ☃ 𝄞 'x'"},
        {"integer expression", "D", "qlonglong:-6", "int:-6"},
        {"real expression", "R", "double:-6.1728394506172837", "double:-6.1728394506172837"},
        {"date expression", "F", "QString:2014-03-05", "QString:2014-03-05"},
        {"memo expression", "M", "QString:línea 1\nlínea 2\t\"fin\"", "QString:línea 1\nlínea 2\t\"fin\""},
    };
    // An empty table makes valuesAsRead skip setUpdateTable and the field-name check.
    for (const Expr& e : expressions)
        QTest::newRow(e.name) << exprs << QString() << QString::fromLatin1(e.field) << 0
                              << QString::fromUtf8(e.onFile) << QString::fromUtf8(e.onServer);
}

void TstRowRead::valuesAsRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, row);
    QFETCH(QString, onFile);
    QFETCH(QString, onServer);
    Dataset ds(m_inv->db(), QStringLiteral("Q"));
    ds.setSql(sql);
    if (!table.isEmpty())
        ds.setUpdateTable(table);
    ds.open();
    // Fails cleanly when the query returned fewer rows than the case asks for, before valueAt is
    // called.
    QVERIFY(row < ds.rowCount());
    // test::onServer() picks the expectation, so one table serves both engines.
    QCOMPARE(describe(ds.valueAt(row, field)), test::onServer() ? onServer : onFile);
    // Columns of a table keep the schema's spelling on either engine.
    if (!table.isEmpty())
        QVERIFY(ds.fieldNames().contains(field));
}

void TstRowRead::pagesReadTheSameValues()
{
    // Read a row at a time, and all at once: the same values.
    const QString sql = QStringLiteral("select * from DTRESP order by CODDETALLE");
    Dataset whole(m_inv->db(), QStringLiteral("W"));
    whole.setSql(sql);
    whole.setUpdateTable(QStringLiteral("DTRESP"));
    whole.open();
    Dataset paged(m_inv->db(), QStringLiteral("P"));
    paged.setSql(sql);
    paged.setUpdateTable(QStringLiteral("DTRESP"));
    // With a page size of 1, open reads only the first row and each fetchMore adds one more.
    paged.setPageSize(1);
    paged.open();
    QCOMPARE(paged.rowCount(), 1);
    QVERIFY(paged.canFetchMore());
    paged.fetchMore();
    QCOMPARE(paged.rowCount(), 2);
    // A fetchMore past the last row must leave canFetchMore false rather than fail.
    paged.fetchMore();
    QVERIFY(!paged.canFetchMore());
    QCOMPARE(paged.fieldNames(), whole.fieldNames());
    for (int r = 0; r < whole.rowCount(); ++r)
        for (const QString& f : whole.fieldNames())
            QCOMPARE(describe(paged.valueAt(r, f)), describe(whole.valueAt(r, f)));
}

void TstRowRead::refusedStatementSaysWhy()
{
    Dataset ds(m_inv->db(), QStringLiteral("Q"));
    // The unknown column NOSUCHCOLUMN makes the engine refuse the statement. k is set before open,
    // so the refusal comes with a parameter in place.
    ds.setSql(QStringLiteral("select * from DTRESP where CODTARJETA = :k order by NOSUCHCOLUMN"));
    ds.setParam(QStringLiteral("k"), 7);
    // open must report the refusal as a DbError and leave the dataset closed.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.open());
    QVERIFY(!ds.isOpen());
    // The connection goes on serving statements.
    ds.setSql(QStringLiteral("select * from DTRESP where CODTARJETA = :k"));
    // The k set before the failure still applies: only the full line has CODTARJETA 7, hence one
    // row.
    ds.open();
    QCOMPARE(ds.rowCount(), 1);
}

QTEST_GUILESS_MAIN(TstRowRead)
#include "tst_rowread.moc"
