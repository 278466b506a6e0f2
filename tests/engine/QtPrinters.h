#pragma once

#include <QColor>
#include <QString>
#include <ostream>

// Readable failure output for Qt texts (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QColor &colour, std::ostream *os)
{
    *os << colour.name().toStdString();
}
