#pragma once

#include <QDialog>

class QTableView;

namespace velmora {

namespace ui {
class DatasetModel;
}

// The user adds, changes and deletes asset classifications in a grid.
class TFClas : public QDialog
{
    Q_OBJECT
public:
    explicit TFClas(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use. Callers test PERMISO8 before showing it.
    static TFClas* instance();

    QTableView* grid = nullptr;
    ui::DatasetModel* model = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
