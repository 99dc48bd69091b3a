#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

namespace velmora {

namespace ui {
class DatasetModel;
}

// The classification picker: the user chooses one classification from the list.
class Tfselclasif : public QDialog
{
    Q_OBJECT
public:
    explicit Tfselclasif(QWidget* parent = nullptr);

    // The one picker of the program, created on first use.
    static Tfselclasif* instance();

    // The code of the classification chosen (the list's current row); empty when none.
    QString codigo() const;

    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
