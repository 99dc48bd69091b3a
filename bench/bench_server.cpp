// The program on a PostgreSQL server beside libpq run by hand: on an inventory of N asset lines, each
// operation of a working day is timed in pairs (the program, then the same statements through libpq
// reading every value as text, then the program again...) on the same database in the same run, and
// the medians and their ratio are printed.
//
//   velmora_bench_server [--server CONNINFO] [--lines N] [--pairs K] [--database NAME] [--keep]
//
// CONNINFO is a libpq connection string of a user who may create databases (VELMORA_TEST_PG when not
// given, as scripts/pg-cluster.sh sets it). A new database velmora_bench_PID is made and filled and
// dropped at the end, unless --keep; --database works on an inventory made before instead.
#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "cards/TFTarjeta.h"
#include "cards/TfBusq.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/DemoData.h"
#include "data/Passwords.h"
#include "data/ServerConnection.h"
#include "data/SqlEngine.h"
#include "data/Template.h"
#include "depreciation/DepreciationBooking.h"
#include "depreciation/TFBAct.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "reports/TRInventarioOrd.h"
#include "ui/DatasetModel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmora;

namespace {

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "velmora_bench_server: %s\n", qPrintable(what));
    std::exit(1);
}

template <typename F> double timedMs(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// One libpq connection running the program's statements as they are written for the server: named
// parameters become $1, $2... (a name used twice is one parameter), values go as text.
class Raw
{
public:
    explicit Raw(const QByteArray& conninfo) : m_conn(PQconnectdb(conninfo.constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            die(QStringLiteral("libpq: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
    }
    ~Raw() { PQfinish(m_conn); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Runs the statement and reads every value of every row; returns the rows.
    int run(const QString& sql, const QVariantMap& params = {})
    {
        PGresult* r = execute(sql, params);
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            // A row change: the rows it changed.
            const int changed = QByteArray(PQcmdTuples(r)).toInt();
            PQclear(r);
            return changed;
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        qsizetype bytes = 0;
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < columns; ++c)
                bytes += qstrlen(PQgetvalue(r, i, c));
        m_bytes += bytes;
        PQclear(r);
        return rows;
    }

    // The first column of every row, as text.
    QStringList texts(const QString& sql, const QVariantMap& params = {})
    {
        PGresult* r = execute(sql, params);
        QStringList out;
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }

private:
    // The statement's result, with the values sent apart from the text; a refusal ends the bench.
    PGresult* execute(const QString& sql, const QVariantMap& params)
    {
        QVector<QByteArray> values;
        const QByteArray text = positional(sql, params, values);
        QVector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers << (v.isNull() ? nullptr : v.constData());
        PGresult* r = PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(),
                                   nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            die(QStringLiteral("libpq: %1\n%2").arg(QString::fromUtf8(PQresultErrorMessage(r)), sql));
        return r;
    }

    // `sql` with $n in place of each :name outside quotes (a '::' cast is left alone), and the values.
    static QByteArray positional(const QString& sql, const QVariantMap& params, QVector<QByteArray>& values)
    {
        static const std::unique_ptr<SqlEngine> engine = makePostgresEngine();
        QString out;
        QStringList names;
        QChar quote;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (!quote.isNull()) {
                out += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                out += c;
                continue;
            }
            if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
                out += QStringLiteral("::");
                ++i;
                continue;
            }
            if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
                qsizetype j = i + 1;
                while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                qsizetype n = names.indexOf(name);
                if (n < 0) {
                    names << name;
                    n = names.size() - 1;
                }
                out += QStringLiteral("$%1").arg(n + 1);
                i = j - 1;
                continue;
            }
            out += c;
        }
        for (const QString& name : std::as_const(names)) {
            const QVariant v = engine->bindable(params.value(name));
            values << (v.isNull() ? QByteArray() : v.toString().toUtf8());
        }
        return out.toUtf8();
    }

    PGconn* m_conn;
    qsizetype m_bytes = 0;
};

// The parameters a dataset's statement names, with the values it holds now.
QVariantMap paramsOf(const Dataset& ds)
{
    static const QRegularExpression name(QStringLiteral("(?<!:):([A-Za-z_][A-Za-z0-9_]*)"));
    QVariantMap params;
    for (const QRegularExpressionMatch& m : name.globalMatch(ds.sql()))
        params.insert(m.captured(1), ds.param(m.captured(1)));
    return params;
}

int runDataset(Raw& raw, const Dataset& ds)
{
    return raw.run(ds.sql(), paramsOf(ds));
}

// Deletes what Qt left for later (closed windows), outside the timed part.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Bench
{
    int pairs = 5;
    QVector<QString> lines;

    // The program and raw libpq alternately, `pairs` times each; `prepare` runs untimed before each.
    void pair(const QString& what, const std::function<int()>& program, const std::function<int()>& raw,
              const std::function<void()>& prepare = {})
    {
        QVector<double> a, b;
        int rowsA = 0, rowsB = 0;
        for (int i = 0; i < pairs; ++i) {
            if (prepare)
                prepare();
            a << timedMs([&] { rowsA = program(); });
            if (prepare)
                prepare();
            b << timedMs([&] { rowsB = raw(); });
        }
        const double ma = median(a), mb = median(b);
        const QString line = QStringLiteral("%1 %2 ms  %3 ms  %4  %5")
                                 .arg(what, -40)
                                 .arg(ma, 9, 'f', 1)
                                 .arg(mb, 9, 'f', 1)
                                 .arg(mb > 0 ? ma / mb : 0.0, 5, 'f', 2)
                                 .arg(rowsA == rowsB ? QString::number(rowsA)
                                                     : QStringLiteral("%1 / raw %2").arg(rowsA).arg(rowsB));
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        lines << line;
    }
};

QByteArray conninfoOf(const ServerConnection& c)
{
    QStringList words;
    if (!c.service.isEmpty())
        words << QStringLiteral("service=%1").arg(c.service);
    if (!c.host.isEmpty())
        words << QStringLiteral("host=%1").arg(c.host);
    if (!c.port.isEmpty())
        words << QStringLiteral("port=%1").arg(c.port);
    if (!c.dbname.isEmpty())
        words << QStringLiteral("dbname=%1").arg(c.dbname);
    if (!c.user.isEmpty())
        words << QStringLiteral("user=%1").arg(c.user);
    return words.join(u' ').toUtf8();
}

void adminExec(const ServerConnection& server, const QString& sql)
{
    ServerConnection admin = server;
    if (admin.dbname.isEmpty())
        admin.dbname = QStringLiteral("postgres");
    PGconn* c = PQconnectdb(conninfoOf(admin).constData());
    if (PQstatus(c) != CONNECTION_OK)
        die(QStringLiteral("libpq: %1").arg(QString::fromUtf8(PQerrorMessage(c))));
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        die(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(PQresultErrorMessage(r))));
    PQclear(r);
    PQfinish(c);
}

} // namespace

int main(int argc, char** argv)
{
    // The program's own application object, with the settings it starts with.
    VelmoraApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("server"), QStringLiteral("libpq connection of a user who may create databases"),
                      QStringLiteral("CONNINFO"), qEnvironmentVariable("VELMORA_TEST_PG")});
    parser.addOption({QStringLiteral("lines"), QStringLiteral("asset lines of the demo inventory"),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("pairs"), QStringLiteral("timed pairs per operation"), QStringLiteral("K"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("an inventory made before, on the same server"),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("keep the database made for the run")});
    parser.addHelpOption();
    parser.process(app);
    if (parser.value(QStringLiteral("server")).isEmpty())
        die(QStringLiteral("no server: give --server or run under scripts/pg-cluster.sh"));

    const ServerConnection server = connections::parse(parser.value(QStringLiteral("server")));
    ServerConnection target = server;
    const QString password = QStringLiteral("velmora");
    const bool made = !parser.isSet(QStringLiteral("database"));
    if (made) {
        // The name is the program's own, never typed text.
        target.dbname = QStringLiteral("velmora_bench_%1").arg(QCoreApplication::applicationPid());
        adminExec(server, QStringLiteral("CREATE DATABASE %1").arg(target.dbname));
        const double ms = timedMs([&] {
            Database db;
            db.createOnServer(target);
            TemplateOptions options;
            options.adminPassword = password;
            options.cost = passwords::minimalCost();
            {
                Transaction tx(db);
                layTemplate(db, options);
                demo::fill(db, parser.value(QStringLiteral("lines")).toInt());
                tx.commit();
            }
            // Three earlier yearly runs, so the ledger is not empty.
            DepreciationBooking booking(db);
            for (int y = 2021; y <= 2023; ++y)
                booking.book(DepreciationBooking::endOf(QDate(y, 12, 31)), y, QStringLiteral("Cierre %1").arg(y),
                             QStringLiteral("00001"));
            db.exec(QStringLiteral("VACUUM ANALYZE"));
        });
        std::printf("demo inventory %s: %.1f s\n", qPrintable(target.dbname), ms / 1000);
    } else {
        target.dbname = parser.value(QStringLiteral("database"));
    }
    QTemporaryDir dir;
    const QString connectionFile = dir.filePath(QStringLiteral("bench.edx"));
    connections::write(connectionFile, target);
    const QByteArray conninfo = conninfoOf(target);

    Bench bench;
    bench.pairs = std::max(1, parser.value(QStringLiteral("pairs")).toInt());
    Raw raw(conninfo);

    TFMain main;
    TDM1 dm;
    registerWindows(main);
    main.resize(1200, 800);
    main.show();
    dm.openDatabase(connectionFile);
    if (dm.login(password) != TDM1::LoginResult::Ok)
        die(QStringLiteral("login refused"));
    dm.openSharedDatasets();
    Database& db = dm.CNN;
    std::printf("asset lines: %lld, ledger rows: %lld\n",
                db.scalar(QStringLiteral("select count(*) from DTRESP")).toLongLong(),
                db.scalar(QStringLiteral("select count(*) from DeprecAcum")).toLongLong());
    std::printf("%-40s %12s %12s %6s  %s\n", "operation (medians of pairs)", "program", "libpq", "ratio", "rows");

    // Open and log in.
    const QString hashed = passwords::hash(db, password);
    const QString loginSql = dm.Emp2->sql();
    bench.pair(
        QStringLiteral("open and log in"),
        [&] {
            dm.openDatabase(connectionFile);
            if (dm.login(password) != TDM1::LoginResult::Ok)
                die(QStringLiteral("login refused"));
            dm.openSharedDatasets();
            return dm.Emp2->rowCount();
        },
        [&] {
            Raw fresh(conninfo);
            fresh.run(QStringLiteral("SET client_min_messages = warning"));
            fresh.run(QStringLiteral("SET DateStyle = 'ISO, YMD'"));
            fresh.run(QStringLiteral("SET client_encoding = 'UTF8'"));
            fresh.run(QStringLiteral("SET lock_timeout = 5000"));
            fresh.run(QStringLiteral("select max(version) from velmora_version"));
            fresh.run(QStringLiteral("select count(*) from pg_catalog.pg_tables where schemaname = current_schema()"));
            fresh.run(QStringLiteral("select * from DATOS"));
            fresh.run(QStringLiteral("select CLAVE, VALOR from VELMORA_AJUSTES"));
            const int found = fresh.run(loginSql, {{QStringLiteral("CONTRASENIA"), hashed}});
            for (Dataset* ds : {dm.CLAS, dm.PTOS, dm.EMP, dm.UNI, dm.DAT})
                runDataset(fresh, *ds);
            return found;
        });

    // The card whose line count is nearest to a thousand.
    const QString employee =
        db.scalar(QStringLiteral("select TRESP.EMPLEADO from DTRESP join TRESP on TRESP.CODTARJETA = "
                                 "DTRESP.CODTARJETA where DTRESP.CAMBIO = 0 and DTRESP.RETIRADO = 0 "
                                 "group by TRESP.EMPLEADO order by abs(count(*) - 1000) limit 1"))
            .toString();
    QVector<std::pair<QString, QVariantMap>> cardStatements;
    {
        DM1->sEmp = employee;
        auto* card = new TFTarjeta;
        for (Dataset* ds : card->findChildren<Dataset*>())
            if (ds->isOpen())
                cardStatements.append({ds->sql(), paramsOf(*ds)});
        card->closeWindow();
        settle();
    }
    bench.pair(
        QStringLiteral("card of one employee"),
        [&] {
            DM1->sEmp = employee;
            auto* card = new TFTarjeta;
            QCoreApplication::processEvents();
            const int rows = card->DTAR->rowCount();
            card->closeWindow();
            return rows;
        },
        [&] {
            int rows = 0;
            raw.run(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = :code"),
                    {{QStringLiteral("code"), employee}});
            for (const auto& [sql, params] : std::as_const(cardStatements)) {
                const int n = raw.run(sql, params);
                if (sql.contains(QLatin1String("from DTRESP")))
                    rows = n;
            }
            return rows;
        },
        settle);

    // The code search, as the window runs it.
    auto* search = new TfBusq;
    QCoreApplication::processEvents();
    const QString oneCode =
        db.scalar(QStringLiteral("select CODIGO from DTRESP order by CODDETALLE desc limit 1")).toString();
    for (const auto& [what, text] : {std::pair{QStringLiteral("code search, one hit"), oneCode},
                                     std::pair{QStringLiteral("code search, \"0201\""), QStringLiteral("0201")}}) {
        bench.pair(
            what,
            [&, text = text] {
                search->Edit1->setText(text);
                search->Buscar();
                search->G1->viewport()->repaint();
                return search->Q1->rowCount();
            },
            [&, text = text] {
                return raw.run(search->Q1->sql(),
                               {{QStringLiteral("COD"), QStringLiteral("%") + text + QStringLiteral("%")}});
            });
    }
    search->closeWindow();
    settle();

    // The batch window opened and its list found, as the window searches it.
    const auto batchWindow = [](const QString& text) {
        auto* w = new TFBAct;
        w->edBuscar->setText(text);
        w->Buscar();
        w->G1->viewport()->repaint();
        const int rows = w->QBAct->rowCount();
        w->closeWindow();
        return rows;
    };
    // Every operated line.
    bench.pair(
        QStringLiteral("batch window, every line"), [&] { return batchWindow(QString()); },
        [&] {
            const int rows = raw.run(dm.QBAct->sql(), {{QStringLiteral("CODIGO"), QStringLiteral("%%")}});
            raw.run(QStringLiteral("select * from DeprecAcum where Codigo = :CODDETALLE order by ANIO"),
                    {{QStringLiteral("CODDETALLE"), 1}});
            return rows;
        },
        settle);
    // A text typed in it: the first page and the count.
    bench.pair(
        QStringLiteral("batch window, \"silla\" typed"), [&] { return batchWindow(QStringLiteral("silla")); },
        [&] {
            const QVariantMap typed{{QStringLiteral("CODIGO"), QStringLiteral("%silla%")}};
            const QString sql = dm.QBAct->sql();
            const int rows = raw.run(sql + QStringLiteral(" LIMIT %1").arg(ui::kGridPageRows + 1), typed);
            raw.run(QStringLiteral("select count(*) from (%1) c").arg(sql.left(sql.lastIndexOf(QStringLiteral("order by")))),
                    typed);
            return rows;
        },
        settle);

    // The depreciation preview: statement, dataset and grid.
    const QDateTime f = DepreciationBooking::endOf(QDate(2024, 12, 31));
    {
        Dataset depr(db, QStringLiteral("Depr"));
        depr.setSql(DepreciationBooking::previewSql(db));
        depr.setReadOnly(true);
        for (const char* name : {"Dias", "Expr1", "valddeprec", "deprec_aplicable"})
            depr.setFieldType(QString::fromLatin1(name), FieldType::Double);
        QTableView grid;
        grid.resize(1200, 700);
        QVector<ui::GridColumn> columns;
        for (const char* name : {"CODDETALLE", "CODIGO", "IMPORTE", "Dias", "Expr1", "valddeprec"}) {
            ui::GridColumn c;
            c.field = QString::fromLatin1(name);
            columns << c;
        }
        ui::DatasetModel model(&depr, columns);
        model.attach(&grid);
        grid.show();
        const QVariantMap params = DepreciationBooking::params(f);
        // As the window asks: the counts, the first page, the total.
        depr.setPageSize(ui::kGridPageRows);
        bench.pair(
            QStringLiteral("depreciation preview"),
            [&] {
                depr.close();
                db.scalar(DepreciationBooking::countsSql(db), params);
                depr.setParam(QStringLiteral("F"), params.value(QStringLiteral("F")));
                depr.open();
                db.scalar(DepreciationBooking::totalSql(db), params);
                grid.viewport()->repaint();
                return depr.rowCount();
            },
            [&] {
                raw.run(DepreciationBooking::countsSql(db), params);
                const int rows = raw.run(DepreciationBooking::previewSql(db) +
                                             QStringLiteral(" LIMIT %1").arg(ui::kGridPageRows + 1),
                                         params);
                raw.run(DepreciationBooking::totalSql(db), params);
                return rows;
            });
        depr.close();
    }

    // The booking with its rebuild, each in a transaction rolled back afterwards so that every run
    // books the same period on the same rows.
    {
        const auto statements =
            DepreciationBooking::statements(db, f, 99, QStringLiteral("Cierre 2024"), QStringLiteral("00001"));
        // Where the booking's time goes: each statement's plan as the server ran it, rolled back.
        raw.run(QStringLiteral("BEGIN"));
        int n = 0;
        for (const auto& [sql, params] : statements) {
            const QStringList plan = raw.texts(QStringLiteral("EXPLAIN ANALYZE ") + sql, params);
            std::printf("booking statement %d: %s\n", ++n, qPrintable(plan.value(plan.size() - 1)));
            if (qEnvironmentVariableIsSet("VELMORA_BENCH_PLANS"))
                for (const QString& line : plan)
                    std::printf("    %s\n", qPrintable(line));
        }
        raw.run(QStringLiteral("ROLLBACK"));
        bench.pair(
            QStringLiteral("depreciation booking (rolled back)"),
            [&] {
                Transaction outer(db);
                const DepreciationBooking::Result r = DepreciationBooking(db).book(
                    f, 99, QStringLiteral("Cierre 2024"), QStringLiteral("00001"));
                return r.bookedLines;
            },
            [&] {
                raw.run(QStringLiteral("BEGIN"));
                // The write lock every booking takes first (the program's own key, "VELMORA").
                raw.run(QStringLiteral("select pg_advisory_xact_lock(:k)"),
                        {{QStringLiteral("k"), qint64(0x56454c4d4f5241)}});
                int rows = 0;
                for (const auto& [sql, params] : statements) {
                    const int n = raw.run(sql, params);
                    // The booked lines are the ledger rows written.
                    if (sql.contains(QLatin1String("insert into DeprecAcum"), Qt::CaseInsensitive))
                        rows = n;
                }
                raw.run(QStringLiteral("ROLLBACK"));
                return rows;
            });
    }

    // The inventory by unit: its query as the report runs it, and then its layout for scale.
    {
        TRInventarioOrd& report = inventoryReport(InventoryMember::TRInventarioOrdUn);
        // Loaded whole on the program's connection, as the raw side reads it (the report itself reads
        // it forward on a connection of its own).
        std::unique_ptr<Dataset> query(Dataset::makeReadOnly(
            dm.CNN, QStringLiteral("QRES1"), TRInventarioOrd::statementOf(InventoryMember::TRInventarioOrdUn),
            nullptr));
        query->open();
        Dataset* q = query.get();
        bench.pair(
            QStringLiteral("inventory by unit, query"),
            [&] {
                q->requery();
                return q->rowCount();
            },
            [&] { return runDataset(raw, *q); });
        const double layout = timedMs([&] {
            const Dataset& rows = *q;
            printing::DatasetSource source(rows);
            printing::generateReport(report.definition(CompanyData::current()), source);
        });
        std::printf("%-40s %9.1f ms (no raw counterpart)\n", "inventory by unit, layout", layout);
    }

    dm.closeDatabase();
    if (made && !parser.isSet(QStringLiteral("keep")))
        adminExec(server, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(target.dbname));
    else
        std::printf("kept: %s\n", qPrintable(target.dbname));
    return 0;
}
