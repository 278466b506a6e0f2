#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

namespace platform {

// The file cannot be opened or read (as opposed to data that is no JPEG picture).
class JpegFileError : public std::runtime_error {
public:
    explicit JpegFileError(const QString &message);
    QString message() const;
};

// Decodes a JPEG file fully (no progressive display). Returns a null QImage when the data is not a
// valid JPEG picture (any libjpeg error, truncated, empty or another format); throws JpegFileError
// when the file cannot be opened or read.
QImage LoadJpeg(const QString &path);

} // namespace platform
