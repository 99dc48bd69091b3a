#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace velmora {

class Database;

// The rules of a disposal document (a BAJAS row) and of the card lines chosen into it. A chosen line
// carries the document's number in CODIGORETIRO and SELECCIONADO = 1 until it is retired. Every
// command that writes more than one row applies whole or not at all.
class DisposalDocument
{
public:
    explicit DisposalDocument(Database& db) : m_db(db) {}

    static const QString kOnlyOneOpen;
    static const QString kAlreadyOperated;

    // Who a document of this card belongs to: the card's employee and the unit the employees table
    // records for that employee (not the unit kept on the card). Empty and 0 when there is no card.
    struct Holder
    {
        QString employee;
        int unit = 0;
    };
    Holder holderOfCard(qlonglong card) const;

    // The number of the document not yet operated, 0 when there is none.
    int openDocument() const;
    // Refuses (RuleError kOnlyOneOpen) when a document other than `except` is still unoperated.
    // Called inside the transaction that writes a new document, so two workstations cannot both
    // open one.
    void checkNoOtherOpen(int except = 0) const;

    // Chooses available lines (committed, not retired, not chosen) for an open document; returns how
    // many changed. Refuses (RuleError kAlreadyOperated) when the document is no longer open.
    int chooseLines(int document, const QList<qlonglong>& lines);
    // Makes chosen lines available again; their CODIGORETIRO stays as it was.
    int unchooseLines(const QList<qlonglong>& lines);
    // Chooses every available line of `card` for an open document, in one statement; refuses as
    // chooseLines() does.
    int chooseCard(int document, qlonglong card);
    // Makes every chosen line of the document available again, in one statement.
    int unchooseDocument(int document);
    // Makes every chosen line of the table available again, whatever its document.
    int unchooseAll();

    // Retires the document's chosen lines (RETIRADO = 1, FECHARETIRO = `retirementDate`,
    // SELECCIONADO = 0) and marks the document operated with its card's holder; returns how many
    // lines were retired. Refuses (RuleError kAlreadyOperated) when the document is not open.
    int operate(int document, const QDate& retirementDate);

private:
    void requireOpen(int document) const;

    Database& m_db;
};

} // namespace velmora
