#pragma once

#include <QLabel>

namespace velmora::ui {

// A one-line label that never makes its window wider: a text longer than the room it has is
// shortened in its middle ("JUAN … PÉREZ"), and its tool tip then shows it whole.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as painted now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora::ui
