#pragma once

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Session.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// The shared data module: the one connection and the datasets several windows share, positioned on
// the current unit, employee and logged-in user. Its connection is the session's (see Session).
class TDM1 : public QObject
{
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);
    ~TDM1() override;

    enum class LoginResult
    {
        Invalid,
        NotActive,
        Ok
    };

    Database CNN;

    Dataset* UNI;
    Dataset* EMP;
    Dataset* PTOS;
    Dataset* CLAS;
    Dataset* DAT;
    Dataset* Emp2;
    Dataset* Emp1;
    Dataset* QUNI;
    Dataset* Qeti;
    Dataset* QETI1;
    Dataset* QBAct;

    QString sEmp;
    QString sDirectorioActivo;
    QString labelProjectFile;

    // Opens `path` and the company data in place of the file open now. A file that cannot be opened
    // leaves the one before open as it was; the one before is kept aside until keepDatabase() or
    // restoreDatabase().
    void openDatabase(const QString& path);
    // The file just opened stays; the one before is closed.
    void keepDatabase();
    // Undoes openDatabase(): the file just opened is closed and the one before (or none) is back with
    // the datasets that were open on it, on the rows they were on.
    void restoreDatabase();
    void closeDatabase();
    // The batch window's lines containing `pattern` ('%' for any text; only '%' finds every line).
    void searchBatch(const QString& pattern);
    // Finds the user by password alone; on Ok, Emp2 stays on that user's row and the session holds
    // the user with the permission flags as they are now. Any other result leaves nobody logged in.
    LoginResult login(const QString& password);
    // After a successful login: the shared catalogues, in this order.
    void openSharedDatasets();

    // First free unit code from 1 to 10000 (one query); past 10000, one above the highest.
    int NextFreeUnitCode();
    // First free five-digit employee code from 00001 (one query); empty when all 9999 are taken.
    QString NextFreeEmployeeCode();

private:
    void reopenQUNI();
    void closeDatasets();

    // The file open before the last openDatabase(), with its open datasets and their rows.
    struct Previous
    {
        std::unique_ptr<Database> connection;
        QList<QPair<QPointer<Dataset>, int>> openDatasets;
        QVariant password;
        Session::User user;
    };
    std::optional<Previous> m_previous;
};

// The program's one data module, set by its constructor.
extern TDM1* DM1;

} // namespace velmora
