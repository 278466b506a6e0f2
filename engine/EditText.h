#pragma once

#include <QLineEdit>

// A text given to an edit field shows from its start, as the original
// platform's edit shows it; QLineEdit would scroll a text longer than the
// field to its end, and cut off its first characters.
inline void setEditText(QLineEdit *field, const QString &text)
{
    field->setText(text);
    field->home(false);
}
