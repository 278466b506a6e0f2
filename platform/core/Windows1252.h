#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The ANSI code page of the installer's users. Names and paths cross both
// recorder links in it, and old scripts and settings files are written in it.
//
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// decode to the control characters of the same number, as Windows does, so
// that every byte string survives a decode and an encode unchanged.
namespace platform {

QString decodeWindows1252(QByteArrayView bytes);

// No value when some character has no Windows-1252 form: such a name is
// refused rather than sent with a '?' in its place.
std::optional<QByteArray> encodeWindows1252(QStringView text);

} // namespace platform
