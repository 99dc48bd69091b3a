#pragma once

#include "app/Tamdi.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
}

// The asset search: the user finds asset lines of every card by part of their code and jumps to the
// card holding one.
class TfBusq : public Tamdi
{
    Q_OBJECT
public:
    explicit TfBusq(QWidget* parent = nullptr);
    ~TfBusq() override;

    Dataset* Q1 = nullptr;
    // The search's statement (parameter :COD, the code pattern), in the order its pages are read.
    static QString searchSql();
    // Lines the search reads at a time.
    static constexpr int PageRows = 1000;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* btnBuscar = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QPlainTextEdit* mmNOTAS = nullptr;
    QLabel* lblRegistros = nullptr;

    void Buscar();
    // Opens the card of the current result row with its line selected.
    void openCurrentCard();
    void sortByColumn(int column);

protected:
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();
};

} // namespace velmora
