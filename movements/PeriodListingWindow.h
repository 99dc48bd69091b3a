#pragma once

#include "app/Tamdi.h"
#include "ui/DatasetModel.h"

#include <QList>
#include <QVector>

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
class PeriodPicker;

// What the period listings (transfers, disposals, additions) share: the grid of the period's rows,
// the "Del" / "Al" pickers with "Actualizar", and the window's print buttons under them.
class PeriodListingWindow : public Tamdi
{
    Q_OBJECT
public:
    ~PeriodListingWindow() override;

    PeriodPicker* periodo = nullptr;
    QPushButton* btnActualizar = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;

    // Reads the list again for the period shown; a change of either date does it too.
    void Actualizar();

protected:
    PeriodListingWindow(const QString& caption, QWidget* parent);

    // The grid G1 over `list`, the period's rows, which closes with the window.
    void buildGrid(Dataset* list, QVector<ui::GridColumn> columns);
    // A read-only memo showing `field` of the listed row.
    QPlainTextEdit* buildMemo(const char* name, const QString& field);
    // The pickers, laid out along `pickers`, and "Actualizar"; both read the list again.
    void buildPeriod(Qt::Orientation pickers);
    // The grid, with `underGrid` below it, beside the side panel: the period, "Actualizar", then
    // `printButtons`. `padSidePanel` keeps the panel off the grid and the window's edge.
    void layOut(const QList<QWidget*>& underGrid, const QList<QPushButton*>& printButtons, bool padSidePanel);

    void closing() override;

private:
    Dataset* m_list = nullptr;
};

} // namespace velmora
