#include "engine/MaskEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {
const QChar kBlank = QLatin1Char('_');
const QChar kSpace = QLatin1Char(' ');

// What a position of the mask takes: a digit, a sign, or the blank that empties it.
bool takenByAPosition(QChar c) {
    return c.isNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == kBlank;
}
} // namespace

TMaskEdit::TMaskEdit(int positions, const QString &text, QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QString(positions, QLatin1Char('#')) + QLatin1Char(';') + kBlank);
    setText(text);
}

QString TMaskEdit::text() const {
    QString shown = displayText();
    shown.replace(kBlank, kSpace);
    // Blanks after the last character carry no position, and a value read in
    // from the settings ("1") then reads back as it was.
    while (shown.endsWith(kSpace))
        shown.chop(1);
    return shown;
}

void TMaskEdit::setText(const QString &text) {
    QString positions = text;
    QLineEdit::setText(positions.replace(kSpace, kBlank));
}

void TMaskEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // QLineEdit selects a plain edit whole on these reasons, but puts a masked
    // one's cursor at its first position.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        selectAll();
        break;
    default:
        break;
    }
}

void TMaskEdit::keyPressEvent(QKeyEvent *event) {
    // A character no position takes changes nothing: QLineEdit would first
    // empty a selection (the whole field after Tab) and then refuse it.
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !takenByAPosition(typed.at(0)) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
