/*
 * Passes a picture's path to the decoder inside the embedded module and turns what comes back into
 * one result: a text in fileError becomes a JpegFileError, otherwise the picture is returned, null
 * when the data was no JPEG.
 */
#include "platform/media/JpegLoader.h"

#include "platform/core/EmbeddedModule.h"
#include "platform/media/JpegDecoder.h"

// The image of the module pellwick_jpeg (cmake/EmbedModule.cmake).
extern const unsigned char pellwickJpegModule[];
extern const std::size_t pellwickJpegModuleSize;

namespace platform {

JpegFileError::JpegFileError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString JpegFileError::message() const {
    return QString::fromStdString(what());
}

QImage LoadJpeg(const QString &path) {
    // The static local keeps the entry after the first call, a null one included, so a failed load
    // is not tried again.
    static const auto decode = reinterpret_cast<DecodeJpeg>(embeddedModuleEntry(
        "pellwick_jpeg", QByteArrayView(pellwickJpegModule, qsizetype(pellwickJpegModuleSize)),
        kDecodeJpeg));
    if (!decode)
        return {}; // no decoder: no picture
    QImage picture;
    QString fileError;
    decode(path, picture, fileError);
    if (!fileError.isEmpty())
        throw JpegFileError(fileError);
    return picture;
}

} // namespace platform
