// The module pellwick_jpeg: JPEG decoding with libjpeg, opened by LoadJpeg at
// the first picture.
#include "platform/media/JpegDecoder.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT void pellwickDecodeJpeg(const QString &path, QImage &picture,
                                                 QString &fileError) {
    platform::decodeJpegFile(path, picture, fileError);
}

static_assert(std::is_same_v<decltype(&pellwickDecodeJpeg), platform::DecodeJpeg>);
