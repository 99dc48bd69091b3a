#include "ui/PasswordBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>

namespace velmora::ui {

namespace {

QStyle* programStyle()
{
    QString key = QApplication::style()->name();
    if (auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style()); key.isEmpty() && proxy)
        key = proxy->baseStyle()->name();
    return QStyleFactory::create(key);
}

// The program's own style for everything but the password character, which it names itself, shown at
// once rather than after a moment of the last character in clear.
class MaskStyle : public QProxyStyle
{
public:
    explicit MaskStyle(QChar mask) : QProxyStyle(programStyle()), m_mask(mask) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return int(m_mask.unicode());
        if (hint == QStyle::SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    QChar m_mask;
};

} // namespace

void showPasswordAs(QLineEdit* box, QChar mask)
{
    auto* style = new MaskStyle(mask);
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

} // namespace velmora::ui
