#pragma once

#include <QString>

// A value enclosed in double-quote characters, as the engine's messages show paths.
inline QString Quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
