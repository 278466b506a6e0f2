#pragma once

#include <QImage>
#include <QString>

namespace platform {

// What LoadJpeg decodes with: libjpeg, in the module pellwick_jpeg, which is
// opened at the first picture, so that a start of the program does not load it.
// The picture of the file, a null image when the data is no JPEG picture; the
// reason in fileError when the file cannot be opened or read.
using DecodeJpeg = void (*)(const QString &path, QImage &picture, QString &fileError);
inline constexpr char kDecodeJpeg[] = "pellwickDecodeJpeg";

// The decoder itself, for the module.
void decodeJpegFile(const QString &path, QImage &picture, QString &fileError);

} // namespace platform
