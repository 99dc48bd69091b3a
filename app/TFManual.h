#pragma once

#include <QPointer>
#include <QWidget>

class QListWidget;
class QPushButton;
class QTextBrowser;

namespace velmora {

namespace printing {
class TPrevisualizar;
}

// The user manual: the clerk picks a chapter from the list, reads it with its pictures and prints
// it (or the whole manual) through the preview.
class TFManual : public QWidget
{
    Q_OBJECT
public:
    explicit TFManual(QWidget* parent = nullptr);

    // Shows the manual at the chapter `file` (the first one when empty), over the window `from`
    // (a dialog that is open blocks every other window, so the manual is put in front of it).
    static TFManual* open(const QString& file = {}, QWidget* from = nullptr);
    // The manual window when one is open.
    static TFManual* current();

    QString currentChapter() const { return m_file; }
    void showChapter(const QString& file);

    printing::TPrevisualizar* printChapter();
    printing::TPrevisualizar* printManual();

    QListWidget* lstCapitulos = nullptr;
    QTextBrowser* txtCapitulo = nullptr;
    QPushButton* btnImprimir = nullptr;
    QPushButton* btnImprimirTodo = nullptr;
    QPushButton* btnCerrar = nullptr;

private:
    QString m_file;
};

// F1 anywhere in the program opens the manual at the chapter of the window it was pressed in.
void installHelpKey();

} // namespace velmora
