#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace velmora {

struct ServerConnection;

// Asks for the password of an inventory's server when libpq's own files do not give one. What is
// typed is kept in memory for this run only (see connections::rememberPassword).
class ServerPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    // `reason`: why the last password was refused, shown above the question; empty the first time.
    ServerPasswordDialog(const ServerConnection& target, const QString& reason, QWidget* parent = nullptr);

    QString password() const;

    QLabel* lblMotivo = nullptr;
    QLabel* lblPregunta = nullptr;
    QLineEdit* edPassword = nullptr;
};

} // namespace velmora
