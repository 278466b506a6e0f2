#pragma once

#include <QLineEdit>

// A masked edit of a fixed number of positions, each taking a digit, '+' or
// '-' or left empty (the masks "###;1;_" and "####;1;_"). An empty position
// shows the mask's blank '_'; typing overwrites the position at the cursor and
// moves on; Backspace and Delete blank a position. Entered by the keyboard (Tab,
// Backtab) the field is selected whole, as a plain edit is, so that a shorter
// value typed over it keeps none of the old digits; a click places the cursor.
// A character that no position takes changes nothing, selected text included.
//
// text() and setText() hide QLineEdit's, which drop empty positions: here an
// empty position before the last character reads as a blank and a blank
// writes an empty position, so "  1" shows as "__1" and reads back as "  1",
// and "1" shows as "1__" and reads back as "1". Call them on a TMaskEdit, not
// through a QLineEdit pointer.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    TMaskEdit(int positions, const QString &text, QWidget *parent);

    QString text() const;
    void setText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
