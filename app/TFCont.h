#pragma once

#include <QDialog>

class QLineEdit;

namespace velmora {

// The password dialog of the login: the password alone identifies the user.
class TFCont : public QDialog
{
    Q_OBJECT
public:
    explicit TFCont(QWidget* parent = nullptr);

    // Always what the password box shows.
    QString Contrasenia;
    QLineEdit* edPassword = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
