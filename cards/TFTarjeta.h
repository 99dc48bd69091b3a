#pragma once

#include "app/Tamdi.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
}

// The responsibility card editor: the user sees one employee's card with its asset lines and the
// depreciation ledger of the chosen line, edits the lines, operates them and prints the card.
class TFTarjeta : public Tamdi
{
    Q_OBJECT
public:
    // Shows the card of the data module's sEmp; an employee without a card gets one at once.
    explicit TFTarjeta(QWidget* parent = nullptr);
    ~TFTarjeta() override;

    static QString captionFor(const QString& employeeName);

    Dataset* QTAR = nullptr;
    Dataset* DTAR = nullptr;
    Dataset* KarDeprec = nullptr;
    Dataset* QEMP = nullptr;
    Dataset* QPTS = nullptr;
    Dataset* QUNI = nullptr;

    QLineEdit* edCODTARJETA = nullptr;
    QLineEdit* edFECHA = nullptr;
    QLineEdit* edEMPLEADO = nullptr;
    QLineEdit* edbEMPLEADO = nullptr;
    QLineEdit* edbPUESTO = nullptr;
    QLineEdit* edbUNIDAD = nullptr;
    QPlainTextEdit* mmbDIREMPLEADO = nullptr;
    QPlainTextEdit* mmOBSERVACIONES = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnCancelar = nullptr;

    QTableView* G1 = nullptr;
    QTableView* G2 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    ui::DatasetModel* G2Model = nullptr;

    QPushButton* btnClasificaciones = nullptr;
    QPushButton* btnArticulos = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnImprimirFicha = nullptr;
    QPushButton* btnOperar = nullptr;
    QPushButton* btnImprimirTodas = nullptr;
    QPushButton* btnImprimirSelec = nullptr;
    QSpinBox* spCopias = nullptr;

    QLabel* lblEstado = nullptr;
    QLabel* lblEmpleado = nullptr;

    QString employeeCode() const;
    QString employeeName() const;
    int codTarjeta() const;
    // Moves the lines to the given line number; false (and no move) when the card does not show it.
    bool locateLine(int codDetalle);

    void Guardar();
    void Cancelar();
    void Clasificaciones();
    void EditCurrentLine();
    void Actualizar();
    void ImprimirFicha();
    void Operar();
    void ImprimirTodas();
    void ImprimirSelec();
    // Title click on G1: sorts by a stored column, ascending; other columns do nothing.
    void sortByColumn(int column);

    void activated() override;

protected:
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDatasets();
    void buildForm();
    void openCard();
    void showEditState();
};

// Opens the card holding a given line: the employee's card window (found by caption, created if
// none) comes to the front with that line selected; a line the card does not show leaves its
// current line as it was.
TFTarjeta* openCardOfLine(const QString& employeeCode, const QString& employeeName, int codDetalle);

// Brings forward the card window of the named employee, or opens the card of the data module's sEmp.
TFTarjeta* openCardEditor(const QString& employeeName);

} // namespace velmora
