#pragma once

#include "app/Tamdi.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
class DateBox;
} // namespace ui

// The batch window: the user edits the committed asset lines of every card together, gives many
// lines one classification or one value, corrects a line's depreciation ledger, and sees the book
// value of the assets at a date, line by line and by classification.
class TFBAct : public Tamdi
{
    Q_OBJECT
public:
    explicit TFBAct(QWidget* parent = nullptr);
    ~TFBAct() override;

    // Lines read at a time: a screen's worth many times over, and the rest as the user scrolls.
    static constexpr int PageRows = 1000;

    Dataset* QBAct = nullptr; // the data module's
    Dataset* QDep = nullptr;  // the ledger of the current line
    Dataset* QFecha = nullptr;
    Dataset* QRes = nullptr;

    QTabWidget* PageControl1 = nullptr;
    // "Edición general de registros"
    QLabel* Label1 = nullptr;
    QLineEdit* edBuscar = nullptr;
    QPushButton* btnBuscar = nullptr;
    QPushButton* btnCopiar = nullptr;
    QPushButton* btnClasificar = nullptr;
    QPushButton* btnCambiar = nullptr;
    QLineEdit* edCampo = nullptr;
    QPushButton* btnReconfigurar = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QTableView* G2 = nullptr;
    ui::DatasetModel* G2Model = nullptr;
    QLabel* lblRegistros = nullptr;
    // "Reporte a una fecha específica"
    QPushButton* btnCopiarFecha = nullptr;
    ui::DateBox* dtFecha = nullptr;
    QPushButton* btnActualizarFecha = nullptr;
    QTableView* G3 = nullptr;
    ui::DatasetModel* G3Model = nullptr;
    // "Resumen"
    QPushButton* btnCopiarResumen = nullptr;
    ui::DateBox* dtResumen = nullptr;
    QPushButton* btnActualizarResumen = nullptr;
    QTableView* G4 = nullptr;
    ui::DatasetModel* G4Model = nullptr;

    void Buscar();
    void Clasificar();
    void CambiarValor();
    void Reconfigurar();
    void ActualizarFecha();
    void ActualizarResumen();
    void openAssetEditor();
    void sortByColumn(int column);
    // The line's accumulated depreciation from its ledger, after a ledger row was saved.
    void recomputeFromLedger(int codigo);
    // Selects every line found, reading first those not read yet (as Ctrl+A in the grid does).
    void selectAllLines();
    // Rows the batch commands work on: the selected rows in selection order, or the current one.
    QList<int> targetRows() const;

protected:
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();
    void deleteLedgerRow();
    // Gives `field` this value on the rows: a few statements whatever their number, in one transaction
    // with progress and "Cancelar"; on failure or cancel none keeps it.
    void setOnRows(const QList<int>& rows, const QString& field, const QVariant& value);
};

} // namespace velmora
