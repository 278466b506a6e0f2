#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <ostream>
#include <string>

// Readable failure output for Qt texts (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QColor &colour, std::ostream *os)
{
    *os << colour.name().toStdString();
}

inline void PrintTo(const QPoint &point, std::ostream *os)
{
    *os << point.x() << ", " << point.y();
}

// The lines one to a row. Compared as std::string they give a readable diff in
// a failure, whichever printer of QString the linker kept.
inline std::string Lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}
