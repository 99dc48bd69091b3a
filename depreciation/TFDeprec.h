#pragma once

#include "app/Tamdi.h"

#include <QDateTime>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
class DateBox;
} // namespace ui

// The depreciation window: the user previews the straight-line depreciation of the asset lines up
// to a date, books it as a run, and prints the reports of the runs.
class TFDeprec : public Tamdi
{
    Q_OBJECT
public:
    explicit TFDeprec(QWidget* parent = nullptr);
    ~TFDeprec() override;

    Dataset* Depr = nullptr;
    Dataset* QAdj = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* btnRecalcular = nullptr;
    QPushButton* btnAplicar = nullptr;
    QPushButton* btnCopiar = nullptr;
    ui::DateBox* dtFin = nullptr;
    QLineEdit* edTotal = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QLabel* lblTotal = nullptr;
    // How many previewed lines the booking will write to the ledger, how many not, and why.
    QLabel* lblAplicacion = nullptr;

    QTableView* G2 = nullptr;
    ui::DatasetModel* G2Model = nullptr;
    QPlainTextEdit* mmDescripcion = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* btnImprimir1 = nullptr;
    QPushButton* btnImprimir2 = nullptr;
    QPushButton* btnImprimirAnio = nullptr;
    QSpinBox* spAnio = nullptr;

    // The end of the period: the picker's day at its fixed time of day.
    QDateTime endDate() const;
    // The total of the preview as last computed (QTot), a real amount.
    double total() const { return m_total; }

    void Recalcular();
    void AplicarDefinitivo();
    void Copiar();
    void openCurrentCard();
    void ImprimirCodigo1();
    void ImprimirCodigo2();
    void ImprimirAnio();

protected:
    void closing() override;

private:
    void showCount();
    double m_total = 0;
    struct Counts
    {
        int lines = 0;
        int booked = 0;
        int nothingWouldRemain = 0;
        int zeroAmount = 0;
    } m_counts;
};

} // namespace velmora
