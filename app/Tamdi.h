#pragma once

#include <QWidget>

class QLabel;
class QMdiSubWindow;
class QVBoxLayout;

namespace velmora {

// Base of the working child windows: opens maximised inside the main window, repeats its caption in
// a title panel and keeps its tab in the main window's tab bar.
class Tamdi : public QWidget
{
    Q_OBJECT
public:
    explicit Tamdi(const QString& caption, QWidget* parent = nullptr);
    ~Tamdi() override;

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption);
    QMdiSubWindow* subWindow() const { return m_sub; }
    QLabel* paneltitulo12345() const { return m_title; }

    // Called by the main window each time this window becomes the active child.
    virtual void activated();
    // Brings the window to the front.
    void bringToFront();
    // Closes the window (and its frame), which destroys it.
    void closeWindow();

protected:
    // Layout below the title panel, for the window's own controls.
    QVBoxLayout* body() const { return m_body; }
    void closeEvent(QCloseEvent* event) override;
    // On the first showing: grid columns fitted to their titles, and a minimum size so that tiling
    // many windows scrolls the workspace instead of crushing their controls.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    // Called once the window is closing for good, before it is destroyed.
    virtual void closing() {}

private:
    friend class TFMain;
    void updateMinimumSize();
    QMdiSubWindow* m_sub = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_body = nullptr;
    bool m_closed = false;
    bool m_shownOnce = false;
};

} // namespace velmora
