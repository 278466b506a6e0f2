#include "engine/MaskEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TMaskEdit::TMaskEdit(int positions, const QString &text, QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(positions);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9+\\- ]{0,%1}").arg(positions)), this));
    setText(text);
}
