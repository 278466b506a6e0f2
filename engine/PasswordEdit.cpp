#include "engine/PasswordEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRawFont>

namespace {

constexpr char16_t kBullet = 0x2022;

// The application's style, with the mask of the field's own font.
class PasswordMaskStyle : public QProxyStyle {
public:
    PasswordMaskStyle() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_LineEdit_PasswordCharacter && widget) {
            // The font's first face alone: QFontMetrics::inFont counts the fallbacks too.
            const QChar mask = PasswordMaskFor(QRawFont::fromFont(widget->font()));
            if (!mask.isNull())
                return mask.unicode();
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

QChar PasswordMaskFor(const QRawFont &face) {
    for (const QChar mask : {QChar(kBullet), QChar(u'*')})
        if (face.supportsCharacter(mask))
            return mask;
    return QChar();
}

void MakePasswordField(QLineEdit *field) {
    field->setEchoMode(QLineEdit::Password);
    auto *style = new PasswordMaskStyle;
    style->setParent(field);
    field->setStyle(style); // asks the style for the mask again
}
