#pragma once

#include "platform/core/Errors.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// Waiting, number and colour helpers shared by the script reader, the
// interpreter, the statements and the configuration screens.

// EConvertError is the conversion error of StrToInt; ParseRGB and StrToReal let it through.
// Removes every character with a code from 0 to 32 at both ends
// (QString::trimmed knows only white space).
QString TrimControl(const QString &text);

// Decimal digits with an optional single leading sign, in the 32-bit signed
// range; anything else throws EConvertError.
qint32 StrToInt(const QString &text);

// Waits for the given time on the engine clock, handling window events
// throughout when pumpMessages is set, else sleeping.
void Pause(double seconds, bool pumpMessages);

// Not empty, at most maxLen characters, each a digit, '+' or '-' (in any order).
bool IsIntegerString(const QString &text, int maxLen);

// A whole number that passes IsIntegerString within maxLen and also reads as
// one (at most one sign, in front); nothing otherwise.
std::optional<qint32> WholeNumber(const QString &text, int maxLen);

// Reads "r,g,b)" (what follows "RGB(") into a colour value, red in the low
// byte; 0 for a text in the wrong format.
qint32 ParseRGB(const QString &text);

// Trims, then removes leading blanks and zeros (a lone "0" stays).
QString StripLeadingZeros(const QString &text);

// Digits with at most one '.'; the empty text counts as decimal too.
bool IsDecimalString(const QString &text);

// Reads a text accepted by IsDecimalString with '.' as the decimal point,
// whatever the locale; at most nine decimals count.
double StrToReal(const QString &text);
