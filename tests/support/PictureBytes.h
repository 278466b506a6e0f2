#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace testsupport {

// The file bytes of a picture of one colour, in an image format Qt writes ("JPG", "PNG", ...).
inline QByteArray pictureBytes(QSize size, const char *format = "JPG", QColor fill = Qt::darkCyan) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace testsupport
