#pragma once

#include <QDialog>

class QTableView;

namespace velmora {

namespace ui {
class DatasetModel;
}

// The user adds, renames and deletes job positions in a grid.
class TFPtos : public QDialog
{
    Q_OBJECT
public:
    explicit TFPtos(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFPtos* instance();

    QTableView* grid = nullptr;
    ui::DatasetModel* model = nullptr;

    void done(int result) override;
};

} // namespace velmora
