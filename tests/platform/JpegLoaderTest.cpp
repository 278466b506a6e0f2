/*
 * Encodes small pictures in memory, writes them to a file and checks what LoadJpeg makes of it.
 * Three outcomes are kept apart: a sound JPEG gives the full picture, content that is not a
 * complete JPEG gives a null image, and a path that cannot be opened or read throws JpegFileError.
 * Pictures are drawn in code, so their size and colours are known.
 */
#include "platform/media/JpegLoader.h"
#include "tests/support/WriteBytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::LoadJpeg;

namespace {

// Left half one colour, right half another.
QImage twoColourPicture(QImage::Format format) {
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, x < 20 ? QColor(220, 30, 40) : QColor(20, 60, 200));
    return picture.convertToFormat(format);
}

// Quality 95 keeps the losses small enough for the colour comparison, and the progressive flag is
// set for one JPEG case only.
QByteArray encode(const QImage &picture, const char *format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture)) << qPrintable(writer.errorString());
    return bytes;
}

// JPEG is lossy, so each channel may be off by up to 12 of 255.
void expectNear(const QColor &actual, const QColor &expected) {
    EXPECT_NEAR(actual.red(), expected.red(), 12);
    EXPECT_NEAR(actual.green(), expected.green(), 12);
    EXPECT_NEAR(actual.blue(), expected.blue(), 12);
}

class JpegLoaderTest : public ::testing::Test {
protected:
    // The name is the same for every case, so each write replaces the file of the case before.
    QString writeFile(const QByteArray &bytes) {
        return testsupport::writeBytes(m_dir.filePath(QStringLiteral("Splash.jpg")), bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(JpegLoaderTest, loadJpeg_validPictures_decodeFully) {
    const struct {
        const char *name;
        QImage::Format format;
        bool progressive;
    } cases[] = {
        {"colour", QImage::Format_RGB32, false},
        {"progressive", QImage::Format_RGB32, true},
        {"greyscale", QImage::Format_Grayscale8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = twoColourPicture(c.format);
        const QByteArray bytes = encode(source, "JPG", c.progressive);
        // Shows that the writer honoured the flag, without which the progressive case would only
        // repeat the first one.
        ASSERT_EQ(bytes.contains("\xFF\xC2"), c.progressive); // SOF2: progressive
        const QImage picture = LoadJpeg(writeFile(bytes));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(40, 30));
        // The colours meet at x = 20. Both points lie 15 pixels from there, outside the 16-pixel
        // block from 16 to 31 where compression can blur the edge.
        for (const QPoint &point : {QPoint(5, 15), QPoint(35, 15)})
            expectNear(picture.pixelColor(point), source.pixelColor(point));
    }
}

TEST_F(JpegLoaderTest, loadJpeg_dataThatIsNoJpegPicture_givesANullImage) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    QByteArray random(4096, '\0');
    for (char &byte : random)
        byte = char(generator.bounded(256));
    // A noisy picture, so that most of the file is picture data.
    QImage noise(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, generator.generate() | 0xFF000000u);
    const QByteArray jpeg = encode(noise, "JPG");
    QByteArray badMarker = jpeg;
    badMarker[3] = '\x01'; // the marker after SOI is no marker any more

    // A lenient decoder fills in what a cut file lacks and still returns a picture; the null image
    // expected for the three-quarter file rules that out. The PNG is a sound picture under a .jpg
    // name, so the content has to decide and not the name.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"start marker only", QByteArray("\xFF\xD8", 2)},
        {"truncated in the headers", jpeg.left(100)},
        {"truncated in the picture data", jpeg.left(jpeg.size() * 3 / 4)},
        {"damaged marker", badMarker},
        {"png renamed", encode(twoColourPicture(QImage::Format_RGB32), "PNG")},
        {"random bytes", random},
        {"text", "Splash picture\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(LoadJpeg(writeFile(c.bytes)).isNull());
    }
}

TEST_F(JpegLoaderTest, loadJpeg_fileThatCannotBeOpenedOrRead_throws) {
    const QString missing = m_dir.filePath(QStringLiteral("missing.jpg"));
    // The folder exists under a picture's name, so checking that the path exists is not enough to
    // pass.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const QString folder = m_dir.filePath(QStringLiteral("folder.jpg"));

    for (const QString &path : {missing, folder}) {
        SCOPED_TRACE(qPrintable(path));
        try {
            LoadJpeg(path);
            ADD_FAILURE() << "no JpegFileError";
        } catch (const platform::JpegFileError &error) {
            // The message must name the path, so that it shows which file could not be read.
            EXPECT_TRUE(error.message().contains(path)) << qPrintable(error.message());
        }
    }
}

} // namespace
