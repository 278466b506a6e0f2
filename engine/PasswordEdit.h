#pragma once

#include <QChar>

class QLineEdit;
class QRawFont;

// The mask a password field shows for each character: the bullet, else '*',
// the first that the field's own face has. Qt's style takes a character that
// any installed font can draw, and for Tahoma a fallback face then draws a
// wider one than the field was laid out for. Null when the face has neither.
QChar PasswordMaskFor(const QRawFont &face);

// Makes the field a password field with the mask of the font it has now.
void MakePasswordField(QLineEdit *field);
