#pragma once

#include <QString>
#include <ostream>

// Readable failure output for Qt texts (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
