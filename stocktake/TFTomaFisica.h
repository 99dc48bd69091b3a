#pragma once

#include "app/Tamdi.h"
#include "stocktake/Stocktake.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace velmora {

// "Toma física de inventario": the user starts or resumes a stocktake, scans the labels into one
// code box that keeps the focus, watches the answer and the counts, prints the discrepancy report and
// starts a transfer or a disposal document from the result.
class TFTomaFisica : public Tamdi
{
    Q_OBJECT
public:
    explicit TFTomaFisica(QWidget* parent = nullptr);
    ~TFTomaFisica() override;

    QComboBox* cbAlcance = nullptr;
    QLineEdit* edClave = nullptr;
    QPushButton* btnIniciar = nullptr;
    QComboBox* cbTomas = nullptr;
    QPushButton* btnReanudar = nullptr;
    QLabel* lblToma = nullptr;
    QLineEdit* edCodigo = nullptr;
    QSpinBox* spCantidad = nullptr;
    QLabel* lblRespuesta = nullptr;
    QTableWidget* tbCuentas = nullptr;
    QTableWidget* tbLecturas = nullptr;
    QPushButton* btnCerrar = nullptr;
    QPushButton* btnFinalizar = nullptr;
    QPushButton* btnReporte = nullptr;
    QPushButton* btnCambio = nullptr;
    QPushButton* btnBaja = nullptr;

    // Set by the module: open the transfer and the disposal windows on the documents started here.
    std::function<void()> openTransfers;
    std::function<void()> openDisposals;

    Stocktake* current() const { return m_stocktake.get(); }

    void Iniciar();
    void Reanudar();
    void Leer();
    void CerrarToma();
    void Finalizar();
    void Reporte();
    void IniciarCambio();
    void IniciarBaja();

private:
    void open(qlonglong id);
    void fillList();
    void showStocktake();
    void showCounts();
    void showScans();
    void showAnswer(const QString& text, const QString& colour);
    QList<qlonglong> chooseLines(const QString& title, const QVector<StocktakeResultLine>& lines);

    std::unique_ptr<Stocktake> m_stocktake;
};

} // namespace velmora
