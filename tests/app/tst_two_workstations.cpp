// Two copies of the program on one inventory, each logged in as its own user, doing a day's work at
// the same time: the second copy is this test's own binary started with "--peer", driven step by
// step over a pipe, so every conflict happens between two processes and two connections.
//
// With VELMORA_SHOTS=<folder> each copy saves its window after each step, and on an X display the
// whole screen with both copies side by side.
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "cards/TFDia1.h"
#include "cards/TFEdAc.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "depreciation/TFDeprec.h"
#include "depreciation/TFDeprec2.h"
#include "movements/DisposalDocument.h"
#include "movements/TFBajas.h"
#include "movements/TFCambios.h"
#include "movements/TransferDocument.h"
#include "tests/cards/CardFixture.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "ui/AppMessage.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace velmora;
using namespace velmora::test;

namespace {

// The second user's password, given to her in the test's data and typed by copy B at login.
const QString kClara = QStringLiteral("clara-2026");

// One copy of the program: its main window and data module, logged in with `password`.
class Workstation
{
public:
    // Each copy builds its own main window and data module, registers its windows, and takes the
    // rectangle it is given. This lets two copies sit side by side on one screen.
    Workstation(const QString& name, const QRect& place) : m_name(name)
    {
        ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
        main = new TFMain;
        dm = new TDM1;
        registerWindows(*main);
        main->setGeometry(place);
        main->show();
    }
    // The main window is deleted before the data module.
    ~Workstation()
    {
        delete main;
        delete dm;
    }

    // Runs one step of the day. Returns an empty text when it went as expected, else what went wrong.
    QString run(const QString& step, const QStringList& args)
    {
        ScriptedModal script;
        QString failure;

        // Only the first reason is kept, so a later one, such as the script's report, cannot hide
        // what went wrong first.
        const auto fail = [&failure](const QString& why) {
            if (failure.isEmpty())
                failure = why;
        };
        // For login, args are the inventory's path, which answers the file dialog, and then the
        // password, which is typed into TFCont.
        if (step == QLatin1String("login")) {
            script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), args.value(0));
            const QString password = args.value(1);
            script.expectDialog(QStringLiteral("TFCont"), [password](QDialog* d) {
                static_cast<TFCont*>(d)->edPassword->setText(password);
                return int(QDialog::Accepted);
            });
            main->Abrirbasededatos1Click();
            if (!main->isLoggedIn())
                fail(QStringLiteral("not logged in"));
        } else if (step == QLatin1String("openCard")) {
            // This step throws instead of failing, because every later card step dereferences
            // card.
            card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
            if (!card)
                throw std::runtime_error("the card window did not open");
        } else if (step == QLatin1String("editDescription")) {
            // The line's editor (by the line's number), its description typed over and "Aceptar".
            editLine(script, args.value(0), [&](TFEdAc* ed) {
                typeOver(ed->edDESCRIPCION, args.value(1));
                ed->btnAceptar->click();
                return ed->result();
            });
        } else if (step == QLatin1String("startTransfer")) {
            // For startTransfer, args are the giving card, the receiving card, the line's CODIGO
            // and the units. The document is saved before a line is chosen, and the TFDia1 answer
            // is registered before the click on Enviar that raises it.
            TFCambios* w = transfers();
            w->btnAgregar->click();
            typeOver(w->edTARJETAENTREGA, args.value(0));
            typeOver(w->edTARJETARECIBE, args.value(1));
            w->btnGuardar->click();
            // A saved document means the window has one and its header is no longer being edited.
            if (!w->hasDocument() || w->QCAMBIOS->isEditing())
                fail(QStringLiteral("the document was not saved"));
            if (!w->QDT->locate(QStringLiteral("CODIGO"), args.value(2)))
                fail(QStringLiteral("no line ") + args.value(2));
            const QString units = args.value(3);
            script.expectDialog(QStringLiteral("TFDia1"), [units](QDialog* d) {
                auto* q = static_cast<TFDia1*>(d);
                q->Edit1->selectAll();
                QTest::keyClicks(q->Edit1, units);
                q->btnOK->click();
                return q->result();
            });
            w->btnEnviar->click();
        } else if (step == QLatin1String("transferRefused")) {
            TFCambios* w = transfers();
            // A second transfer is refused while another copy's transfer is still in process. The
            // message is expected before the click that raises it.
            script.expectMessage(TransferDocument::kOneInProcess);
            w->btnAgregar->click();
        } else if (step == QLatin1String("operateTransfer")) {
            transfers()->btnOperar->click();
            // Once operated, the window no longer holds a document in process.
            if (transfers()->hasDocument())
                fail(QStringLiteral("the document is still in process"));
        } else if (step == QLatin1String("startDisposal")) {
            // For startDisposal, args are the card and the line's CODIGO. The document is left
            // unoperated, with a justification typed, so the other copy can find it in process.
            TFBajas* w = disposals();
            w->btnAgregar->click();
            typeOver(w->edCODTARJETA, args.value(0));
            if (!w->Dtar->locate(QStringLiteral("CODIGO"), args.value(1)))
                fail(QStringLiteral("no line ") + args.value(1));
            w->btnEnviar->click();
            w->mmJUSTIFICACION->setFocus();
            w->mmJUSTIFICACION->insertPlainText(QStringLiteral("Dañado sin reparación"));
        } else if (step == QLatin1String("disposalRefused")) {
            // The window shows the other copy's document in process, and refuses a new one.
            TFBajas* w = disposals();
            // A document number of 0 means the window shows no document.
            if (w->documentNumber() == 0)
                fail(QStringLiteral("the document in process is not shown"));
            script.expectMessage(DisposalDocument::kOnlyOneOpen);
            w->btnAgregar->click();
        } else if (step == QLatin1String("operateDisposal")) {
            // The confirmation is answered Ok, and then "Hecho" is expected once the assets are
            // retired.
            script.expectMessage(
                QStringLiteral("Confirme que desea retirar definitivamente los activos seleccionados..."),
                ui::Answer::Ok);
            script.expectMessage(QStringLiteral("Hecho"));
            disposals()->btnOperar->click();
        } else if (step == QLatin1String("operateStaleDisposal")) {
            // The window still shows the document the other copy has operated meanwhile.
            script.expectMessage(
                QStringLiteral("Confirme que desea retirar definitivamente los activos seleccionados..."),
                ui::Answer::Ok);
            // The confirmation is accepted, but operating refuses with kAlreadyOperated because
            // the other copy has already done it.
            script.expectMessage(DisposalDocument::kAlreadyOperated);
            disposals()->btnOperar->click();
        } else if (step == QLatin1String("showCard")) {
            // Opening the card again brings it to the front, and Actualizar is clicked on it after
            // that.
            card = openCardOf(QStringLiteral("1"), QStringLiteral("00001")); // to the front, as the menu does
            card->btnActualizar->click();
        } else if (step == QLatin1String("book")) {
            // For book, args[0] is the end date in ISO form. The TFDeprec2 dialog and both
            // messages are registered before Aplicar, in the order they are expected.
            main->runCommand(MenuCommand::Depreciaciones);
            QCoreApplication::processEvents();
            auto* w = qobject_cast<TFDeprec*>(main->findChildWindow(QStringLiteral("Depreciaciones")));
            if (!w)
                throw std::runtime_error("the depreciation window did not open");
            w->dtFin->setDate(QDate::fromString(args.value(0), Qt::ISODate));
            w->btnRecalcular->click();
            script.expectDialog(QStringLiteral("TFDeprec2"), [](QDialog* d) {
                auto* dlg = static_cast<TFDeprec2*>(d);
                dlg->btnAgregar->click();
                dlg->mmDescripcion->setPlainText(QStringLiteral("Cierre mensual"));
                dlg->btnGuardar->click();
                return dlg->result();
            });
            script.expectMessage(QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."),
                                 ui::Answer::Ok);
            script.expectMessage(QStringLiteral("Hecho..."));
            w->btnAplicar->click();
        } else if (step == QLatin1String("paint")) {
            // Lets the window repaint what closed dialogs uncovered, before a picture of the screen.
            QTest::qWait(300);
            // paint returns at once, with no script check and no picture, so the screen shows only
            // what the other copy has drawn.
            return {};
        } else {
            fail(QStringLiteral("unknown step ") + step);
        }
        // Any expectation left unanswered becomes the failure, unless an earlier reason is already
        // kept.
        if (!script.verifyDone())
            fail(script.report());
        // Each step that reaches this point leaves one picture when pictures are asked for.
        shot(step);
        return failure;
    }

    // The line's editor opened from the card, played by `play` (which may let the other copy act
    // meanwhile), with the prompts `script` expects.
    void editLine(ScriptedModal& script, const QString& line, const std::function<int(TFEdAc*)>& play,
                  const std::function<void()>& more = {})
    {
        // Actualizar is clicked on the card before the line is looked for by its number. A missing
        // line throws, because nothing below could run without it.
        card->btnActualizar->click();
        if (!card->locateLine(line.toInt()))
            throw std::runtime_error("the line is not on the card");
        // The editor's expectation is added first and `more` runs after it, so any expectation
        // `more` adds comes later. The first conflict block uses this to expect the "otro usuario"
        // message.
        script.expectDialog(QStringLiteral("TFEdAc"), [play](QDialog* d) { return play(static_cast<TFEdAc*>(d)); });
        if (more)
            more();
        // The click on btnArticulos opens the line's editor, which the script answers through
        // `play`.
        card->btnArticulos->click();
    }

    // Pictures are taken only when VELMORA_SHOTS names a folder. For example, copy A's third
    // picture after editDescription is saved as A-03-editDescription.png, since m_shots is raised
    // before use.
    void shot(const QString& step)
    {
        const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Events are processed three times so that pending repaints are done before the window is
        // grabbed.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        main->grab().save(QDir(folder).filePath(
            QStringLiteral("%1-%2-%3.png").arg(m_name).arg(++m_shots, 2, 10, QLatin1Char('0')).arg(step)));
    }

    // The menu command is run on every call, and the window is then found by its title. Each step
    // therefore gets the window through the same command the menu uses.
    TFCambios* transfers()
    {
        main->runCommand(MenuCommand::Cambios);
        QCoreApplication::processEvents();
        auto* w = qobject_cast<TFCambios*>(main->findChildWindow(QStringLiteral("Cambios de activos")));
        if (!w)
            throw std::runtime_error("the transfer window did not open");
        return w;
    }
    // The disposal window is found by its type among the child windows, not by its title.
    TFBajas* disposals()
    {
        main->runCommand(MenuCommand::Bajas);
        QCoreApplication::processEvents();
        for (QWidget* w : main->childWindows())
            if (auto* b = qobject_cast<TFBajas*>(w))
                return b;
        throw std::runtime_error("the disposal window did not open");
    }

    TFMain* main = nullptr;
    TDM1* dm = nullptr;
    // Set by openCard and showCard; editLine dereferences it, so openCard must run first.
    TFTarjeta* card = nullptr;

private:
    QString m_name;
    int m_shots = 0;
};

// which 0 is the left half and 1 the right half. For example, with 1920 available pixels, w is 960
// and half(1) starts 960 pixels from the left edge. An odd width leaves one column unused.
QRect half(int which)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int w = screen.width() / 2;
    return QRect(screen.left() + which * w, screen.top(), w, screen.height());
}

// The second copy, as the first one sees it: each step is sent over the pipe and its outcome read back.
class Peer
{
public:
    Peer()
    {
        // The peer is this same binary started with --peer. Its standard output carries the
        // answers, and its standard error goes straight to this process's error output.
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--peer")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Peer()
    {
        // Closing the pipe ends the peer's read loop so it can exit. It is killed if it has not
        // finished within 30 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    bool started() { return m_process.waitForStarted(30000); }

    // Each step is sent as one line, with step and args separated by tabs. For example,
    // run("login", {path, kClara}) writes "login", a tab, the path, a tab, the password and a
    // newline.
    QString run(const QString& step, const QStringList& args = {})
    {
        QStringList line{step};
        line << args;
        m_process.write((line.join(u'\t') + u'\n').toUtf8());
        m_process.waitForBytesWritten();
        // The loop waits until a whole line has arrived, allowing up to 120 seconds for each batch
        // of bytes. A silent copy yields a failure text naming the step, not a hang.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(120000))
                return QStringLiteral("the other copy did not answer %1 (%2, exit %3)")
                    .arg(step, m_process.errorString())
                    .arg(m_process.exitCode());
        }
        const QString answer = QString::fromUtf8(m_process.readLine()).trimmed();
        // "ok" becomes an empty text, the same as Workstation::run reports success; any other
        // answer is the failure itself.
        return answer == QLatin1String("ok") ? QString() : answer;
    }

private:
    QProcess m_process;
};

// The second copy's side: runs each step it reads and answers "ok" or what went wrong.
int runPeer()
{
    // Copy B takes the right half of the screen and keeps running steps until its standard input
    // closes.
    Workstation me(QStringLiteral("B"), half(1));
    std::string line;
    while (std::getline(std::cin, line)) {
        // An empty line splits into one empty part, which run reports as an unknown step.
        const QStringList parts = QString::fromStdString(line).split(u'\t');
        QString failure;
        try {
            failure = me.run(parts.first(), parts.mid(1));
        } catch (const std::exception& e) {
            failure = QStringLiteral("exception: ") + QString::fromUtf8(e.what());
        }
        // Events are processed before answering, so copy B's window has caught up by the time copy
        // A goes on.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // simplified() turns a many-line report into one line, because copy A reads one line per
        // step. std::endl flushes it so the pipe delivers it at once.
        std::cout << (failure.isEmpty() ? std::string("ok") : failure.simplified().toStdString()) << std::endl;
    }
    return 0;
}

// The whole screen is pictured only when a folder is set, the display is not offscreen, and
// ImageMagick's import tool is installed. Copy B is first told to paint, and this copy waits for
// its own repaints.
void screen(Peer& peer, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (folder.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") ||
        QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        return;
    peer.run(QStringLiteral("paint"));
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QDir(folder).filePath(name + QStringLiteral(".png"))});
}

} // namespace

class TstTwoWorkstations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aDayOfWorkOnOneInventory();
};

void TstTwoWorkstations::aDayOfWorkOnOneInventory()
{
    TestDb db;
    seedCatalogues(db);
    // The giving card holds all three lines: the depreciable table, five chairs and a PC. The
    // receiving card starts empty of them.
    const qlonglong giver = addCard(db, QStringLiteral("00001"), 1, 1);
    const qlonglong taker = addCard(db, QStringLiteral("00002"), 2, 2);
    const QVariantMap depreciable{{"OPERADO", 1},
                                  {"DEPRECIABLE", 1},
                                  {"PORDEPREC", 10.0},
                                  {"COSTO", 12000000},
                                  {"IMPORTE", 12000000},
                                  {"ImporteNeto", 12000000},
                                  {"DeprecAcum", 0},
                                  {"RevalAcum", 0},
                                  {"VALORRESCATE", 0},
                                  {"FECHAINGRESO", QStringLiteral("2026-01-01")},
                                  {"DEPRECDESDE", QStringLiteral("2026-01-01")}};
    const qlonglong mesa = addLine(db, giver, QStringLiteral("MESA"), depreciable);
    // Five chairs at 250000 each, with IMPORTE 1250000 as five times the cost.
    QVariantMap five{{"OPERADO", 1}, {"CANTIDAD", 5}, {"COSTO", 250000}, {"IMPORTE", 1250000}};
    const qlonglong sillas = addLine(db, giver, QStringLiteral("SILLA"), five);
    const qlonglong pc = addLine(db, giver, QStringLiteral("PC"), {{"OPERADO", 1}});
    // Clara gets flags 2 to 18, while copy A logs in with the password "admin".
    db.addUser(QStringLiteral("00002"), QStringLiteral("CLARA RUIZ"), kClara, true,
               {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});

    Workstation a(QStringLiteral("A"), half(0));
    Peer b;
    QVERIFY(b.started());
    // Card and line keys are turned into text because steps pass their arguments as text over the
    // pipe.
    const QString g = QString::number(giver), t = QString::number(taker), m = QString::number(mesa);

    // Both log in, as different users, and open the same card.
    QCOMPARE(a.run(QStringLiteral("login"), {db.path(), QStringLiteral("admin")}), QString());
    QCOMPARE(b.run(QStringLiteral("login"), {db.path(), kClara}), QString());
    QCOMPARE(a.run(QStringLiteral("openCard"), {}), QString());
    QCOMPARE(b.run(QStringLiteral("openCard")), QString());
    screen(b, QStringLiteral("1-dos-estaciones"));

    // A edits the table's description while B saves another one for it: A's save is refused, B's
    // text stays, and what A typed is still in A's editor to save again after a refresh.
    {
        ScriptedModal script;
        QString peer;
        bool stillOpen = false;
        // Inside A's open editor, B saves its own description first. A's Aceptar is then refused,
        // and the field still shows what A typed, in upper case.
        a.editLine(script, m, [&](TFEdAc* ed) {
            typeOver(ed->edDESCRIPCION, QStringLiteral("mesa de reuniones"));
            peer = b.run(QStringLiteral("editDescription"), {m, QStringLiteral("mesa de clara")});
            ed->btnAceptar->click();
            stillOpen = ed->isVisible() && ed->edDESCRIPCION->text() == QLatin1String("MESA DE REUNIONES");
            screen(b, QStringLiteral("2-guardado-rechazado"));
            ed->btnCancelar->click();
            return ed->result();
        }, [&] { script.expectMessage(QStringLiteral("otro usuario"), ui::Answer::Ok, false); });
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(peer, QString());
        QVERIFY(stillOpen);
        // B's text reaches the database in upper case and is not overwritten by A's refused save.
        QCOMPARE(lineValue(db, mesa, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("MESA DE CLARA"));
    }
    // A saves again through a fresh step, which clicks Actualizar on the card before opening the
    // editor.
    QCOMPARE(a.run(QStringLiteral("editDescription"), {m, QStringLiteral("mesa de reuniones")}),
             QString());
    QCOMPARE(lineValue(db, mesa, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("MESA DE REUNIONES"));

    // A transfer started by A: B may not start a second one while it is in process.
    QCOMPARE(a.run(QStringLiteral("startTransfer"), {g, t, QStringLiteral("SILLA"), QStringLiteral("2")}), QString());
    QCOMPARE(b.run(QStringLiteral("transferRefused")), QString());
    screen(b, QStringLiteral("3-cambio-rechazado"));
    QCOMPARE(a.run(QStringLiteral("operateTransfer"), {}), QString());
    // Two of the five chairs went to the receiving card, so 3 stay on the giving line and the
    // receiving card's DTRESP rows add up to 2.
    QCOMPARE(lineValue(db, sillas, QStringLiteral("CANTIDAD")).toInt(), 3);
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select sum(CANTIDAD) from DTRESP where CODTARJETA = :t"),
                         {{QStringLiteral("t"), taker}})
                 .toInt(),
             2);

    // A disposal started by B: A may not start a second one.
    QCOMPARE(b.run(QStringLiteral("startDisposal"), {g, QStringLiteral("PC")}), QString());
    QCOMPARE(a.run(QStringLiteral("disposalRefused"), {g}), QString());
    screen(b, QStringLiteral("4-baja-rechazada"));
    QCOMPARE(b.run(QStringLiteral("operateDisposal")), QString());
    QCOMPARE(lineValue(db, pc, QStringLiteral("RETIRADO")).toInt(), 1);
    // The retirement date is kept so that A's stale operation can be shown to leave it unchanged.
    const QString retired = storedText(lineValue(db, pc, QStringLiteral("FECHARETIRO")));
    QCOMPARE(a.run(QStringLiteral("operateStaleDisposal"), {}), QString());
    QCOMPARE(storedText(lineValue(db, pc, QStringLiteral("FECHARETIRO"))), retired);

    // B books the depreciation while A edits the table's description: the booking's amounts and
    // A's text both stay, or A is told to refresh — never one silently over the other.
    {
        ScriptedModal script;
        QString peer;
        bool refused = false;
        // B books through the end of June while A's editor is open. Either outcome for A's save
        // passes. When A's save is kept, the "otro usuario" expectation stays unused, so the
        // script is checked only when the save was refused.
        a.editLine(script, m, [&](TFEdAc* ed) {
            typeOver(ed->edDESCRIPCION, QStringLiteral("mesa de juntas"));
            peer = b.run(QStringLiteral("book"), {QStringLiteral("2026-06-30")});
            script.expectMessage(QStringLiteral("otro usuario"), ui::Answer::Ok, false);
            ed->btnAceptar->click();
            refused = ed->isVisible();
            if (refused)
                ed->btnCancelar->click();
            return ed->result();
        });
        QCOMPARE(peer, QString());
        qInfo("A's save during the booking was %s", refused ? "refused" : "kept");
        if (refused) {
            QVERIFY2(script.verifyDone(), qPrintable(script.report()));
            QCOMPARE(a.run(QStringLiteral("editDescription"), {m, QStringLiteral("mesa de juntas")}),
                     QString());
        }
        QCOMPARE(lineValue(db, mesa, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("MESA DE JUNTAS"));
        // Half a year at 10 % of 1,200.00 (by days), as the ledger holds it.
        const qlonglong booked = db.db()
                                     .scalar(QStringLiteral("select DeprecAcum from DeprecAcum where Codigo = :l"),
                                             {{QStringLiteral("l"), mesa}})
                                     .toLongLong();
        // Ten per cent of 12000000 is 1200000 a year, and half a year is 600000. Counted by days,
        // 181 of 365 days gives about 595068, so the range accepts either count.
        QVERIFY2(booked > 590000 && booked <= 600000, qPrintable(QString::number(booked)));
        QCOMPARE(lineValue(db, mesa, QStringLiteral("DeprecAcum")).toLongLong(), booked);
        // The line carries the ledger's amount, and its net value is the cost minus what was
        // booked.
        QCOMPARE(lineValue(db, mesa, QStringLiteral("ImporteNeto")).toLongLong(), 12000000 - booked);
    }
    QCOMPARE(a.run(QStringLiteral("showCard"), {}), QString());
    screen(b, QStringLiteral("5-depreciacion"));
}

// A main of its own lets --peer be checked before QTest::qExec reads the arguments. Both copies
// create the application and apply requireServerIfAsked before anything else.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::test::requireServerIfAsked();
    if (argc > 1 && qstrcmp(argv[1], "--peer") == 0)
        return runPeer();
    TstTwoWorkstations test;
    // The main source path is set here because QTEST_MAIN, which would set it, is not used.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_two_workstations.moc"
