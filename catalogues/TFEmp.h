#pragma once

#include "catalogues/RecordDialog.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

// The user edits the current employee of the selected unit or adds employees to it.
class TFEmp : public RecordDialog
{
    Q_OBJECT
public:
    explicit TFEmp(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFEmp* instance();
    // The employee editor as its callers use it: on OK a change still pending is saved, otherwise it
    // is discarded. True on OK.
    static bool execute();

    QPlainTextEdit* mmDireccion = nullptr;
    QLineEdit* edTelefonos = nullptr;
    QComboBox* cbPuesto = nullptr;
    QPushButton* btnPuestos = nullptr;
    QComboBox* cbUnidad = nullptr;

    void PuestosClick();

protected:
    void showEvent(QShowEvent* event) override;
    Dataset* records() const override;
    bool isComplete(const Dataset& employee) const override;
};

} // namespace velmora
