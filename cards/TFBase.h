#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace velmora {

class Dataset;

// The user reaches an employee through the units and their employees, by part of a name or by a
// card number; the data module is left on that unit and employee.
class TFBase : public QWidget
{
    Q_OBJECT
public:
    explicit TFBase(QWidget* parent = nullptr);

    // Name search: the employees whose name is like :nombre, by name.
    Dataset* Q1 = nullptr;
    // Card search: the card numbered :codtarjeta with its holder and the unit stored on the card.
    Dataset* q2xcodtar = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QTableView* gridUnidades = nullptr;
    QTableView* gridEmpleados = nullptr;
    QPushButton* btnUnidades = nullptr;
    QPushButton* btnEmpleados = nullptr;
    // Print the inventory by operating unit and by classification.
    QPushButton* btnInventarioUn = nullptr;
    QPushButton* btnInventarioCla = nullptr;
    QLineEdit* edNombre = nullptr;
    QTableView* gridNombres = nullptr;
    QLineEdit* edTarjeta = nullptr;
    QTableView* gridTarjetas = nullptr;

    // The unit and employee editors; `testPermission` for the buttons, not for a double-click.
    void UnitEditor(bool testPermission);
    void EmployeeEditor(bool testPermission);

    void searchByName(const QString& text);
    void searchByCard(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followResult(Dataset& result, const QString& unitField);
};

} // namespace velmora
