// JPEG decoding with libjpeg (see JpegDecoder.h).
#include "platform/media/JpegDecoder.h"

#include <QFile>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace platform {

namespace {

// libjpeg's default error handling ends the process; ours jumps back to the
// decoding step that failed. Warnings (corrupt or truncated data) count as errors,
// so a damaged file never shows as a half grey picture.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf failed;
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->failed, 1);
}

void onMessage(j_common_ptr info, int level) {
    if (level < 0)
        jumpOnError(info);
}

void discardMessage(j_common_ptr) {}

class OpenFile {
public:
    explicit OpenFile(const QString &path)
        : m_file(std::fopen(QFile::encodeName(path).constData(), "rb")), m_openError(errno) {}
    ~OpenFile() {
        if (m_file)
            std::fclose(m_file);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    FILE *get() const { return m_file; }
    QString openError() const { return QString::fromLocal8Bit(std::strerror(m_openError)); }

private:
    FILE *m_file;
    int m_openError;
};

class Decompressor {
public:
    explicit Decompressor(FILE *source) : m_source(source) {
        m_info.err = jpeg_std_error(&m_errors.base);
        m_errors.base.error_exit = jumpOnError;
        m_errors.base.emit_message = onMessage;
        m_errors.base.output_message = discardMessage;
    }
    // Safe on a struct that jpeg_create_decompress never reached: it is zeroed.
    ~Decompressor() { jpeg_destroy_decompress(&m_info); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    // Each step returns false when libjpeg reported an error inside it. The
    // steps hold no objects with destructors, so the jump back skips nothing.
    bool start() {
        if (setjmp(m_errors.failed))
            return false;
        jpeg_create_decompress(&m_info);
        jpeg_stdio_src(&m_info, m_source);
        jpeg_read_header(&m_info, TRUE);
        m_info.out_color_space = JCS_EXT_RGBX;
        m_info.buffered_image = FALSE;
        jpeg_start_decompress(&m_info);
        return true;
    }

    bool readInto(QImage &image) {
        if (setjmp(m_errors.failed))
            return false;
        while (m_info.output_scanline < m_info.output_height) {
            JSAMPROW row = image.scanLine(int(m_info.output_scanline));
            jpeg_read_scanlines(&m_info, &row, 1);
        }
        jpeg_finish_decompress(&m_info);
        return true;
    }

    int width() const { return int(m_info.output_width); }
    int height() const { return int(m_info.output_height); }

private:
    FILE *m_source;
    jpeg_decompress_struct m_info{};
    ErrorManager m_errors{};
};

QImage decode(FILE *source) {
    Decompressor decompressor(source);
    if (!decompressor.start())
        return {};
    QImage image(decompressor.width(), decompressor.height(), QImage::Format_RGBX8888);
    if (image.isNull() || !decompressor.readInto(image))
        return {};
    return image;
}

} // namespace

void decodeJpegFile(const QString &path, QImage &picture, QString &fileError) {
    picture = QImage();
    OpenFile file(path);
    if (!file.get()) {
        fileError = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.openError());
        return;
    }
    picture = decode(file.get());
    // libjpeg sees a read error as the end of the data; tell the two apart here.
    if (std::ferror(file.get())) {
        picture = QImage();
        fileError = QStringLiteral("Cannot read file \"%1\".").arg(path);
    }
}

} // namespace platform
