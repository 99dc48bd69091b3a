#pragma once

#include "app/Tamdi.h"

#include <QMap>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace velmora {

class Dataset;
class TFMain;

// The administrator creates users, sets their passwords and ticks what each of them may do.
class TFUsu : public Tamdi
{
    Q_OBJECT
public:
    explicit TFUsu(QWidget* parent = nullptr);
    ~TFUsu() override;

    // The caption of a flag's check box; empty for the flags without one.
    static QString permissionCaption(int flag);
    // The flags of each notebook page, in order; 1 stands for "Empleado Activo" (ACTIVO).
    static QList<QList<int>> pages();

    QLineEdit* edCodigo = nullptr;
    QLineEdit* edNombres = nullptr;
    QPlainTextEdit* mmDireccion = nullptr;
    QLineEdit* edTelefonos = nullptr;
    QLineEdit* edContrasenia = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QCheckBox* chkActivo = nullptr;
    QMap<int, QCheckBox*> chkPermiso; // flag -> check box
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnAnterior = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnSiguiente = nullptr;
    QPushButton* btnAdicionar = nullptr;
    QLabel* lblEstado = nullptr;
    QTimer* Timer1 = nullptr;

    void GuardarClick();
    void CancelarClick();
    void AnteriorClick();
    void SiguienteClick();
    void AdicionarClick();

    // The status text for the present state of the users' dataset.
    QString statusText() const;
    // The typed password waiting to be saved with the shown user; null when none was typed.
    QString pendingPassword() const { return m_password; }

    // The normal and the left-box backgrounds.
    static QColor leftBoxColor();

    void activated() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closing() override;

private:
    // Opens the users' dataset if it is closed (the list then starts at its first user).
    void openUsers();
    void updateStatus();
    void blink();
    void passwordEdited(const QString& text);
    void beforePost(Dataset& ds);
    void clearPassword();

    Dataset* m_ds = nullptr;
    QString m_password;
    QString m_editedCode;      // the shown user's code when the edit began
    QVariant m_storedPassword; // and the password kept for it
    bool m_blinkOn = false;
    bool m_fillingPassword = false;
};

// Tells the main window how to open "11. Usuarios del sistema".
void registerUserWindow(TFMain& main);

} // namespace velmora
