#pragma once

#include <QDate>
#include <QString>

namespace velmora {

class Database;

// The rules of a transfer document that change card lines and history rows. Each command runs in
// one transaction: it applies whole or not at all, and a failure leaves the file as it was.
class TransferDocument
{
public:
    explicit TransferDocument(Database& db);

    static const QString kOneInProcess; // "&Agregar" while a document is in process
    static const QString kCardMissing;  // a move toward or from a card that is not there
    static const QString kTooMany;      // more units than the line holds
    static const QString kZeroReturn;   // a move of no units (or fewer)
    static const int kCodeSize = 25;    // characters of DTRESP.CODIGO

    // Classification, unit, line number and year: 0105/3-/812/2024.
    static QString SplitAssetCode(const QString& codClasi, qlonglong unit, qlonglong codDetalle, int year);

    // The number of the document in process on any workstation, 0 when there is none.
    qlonglong documentInProcess();
    // Throws RuleError(kOneInProcess) when a document is in process. Called inside the
    // transaction that saves a new document, so two workstations cannot both start one.
    void checkNoneInProcess();

    // ">": moves `quantity` units of a line to `toCard`, marked in transit. The whole line when the
    // quantity is all of it, otherwise a new line on `toCard`. Returns the line now on `toCard`.
    // A quantity of 0 or less is refused (kZeroReturn): nothing moves.
    qlonglong send(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today);
    // "<": the same back to the delivering card. The whole line stays in transit; a part becomes a
    // normal new line there while the rest keeps its mark.
    qlonglong giveBack(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today);
    // ">>": every operated line of `fromCard` (retired ones too) goes to `toCard` in transit.
    int sendAll(qlonglong fromCard, qlonglong toCard);
    // "<<": every line in transit on `receivingCard` goes back to `deliveringCard`, no longer in transit.
    int giveBackAll(qlonglong receivingCard, qlonglong deliveringCard);

    // "Operar": one history row per line in transit on the receiving card, the in-transit marks of
    // the whole table cleared, and the document closed. Returns the number of history rows.
    int operate(qlonglong document, qlonglong deliveringCard, qlonglong receivingCard);

private:
    qlonglong split(qlonglong codDetalle, qlonglong toCard, int quantity, const QDate& today, bool send);
    void requireCard(qlonglong card);

    Database& m_db;
};

} // namespace velmora
