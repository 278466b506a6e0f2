/*
 * Checks what readWaveFile makes of wave bytes built in memory: the format it reports and the size
 * or content of its samples. Each case goes through a real file in a temporary folder.
 */
#include "platform/media/WaveFile.h"

#include "tests/platform/WaveBuilder.h"
#include "tests/support/WriteBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::WaveFile;
using namespace wavetest;

namespace {

// The folder and its file are removed on return, so the result has to stand without them.
WaveFile readBytes(const QByteArray &bytes) {
    QTemporaryDir dir;
    return platform::readWaveFile(
        testsupport::writeBytes(dir.filePath(QStringLiteral("sound.wav")), bytes));
}

TEST(WaveFile, readWaveFile_playableCodings_giveTheirFormatAndSamples) {
    // The expected size is frames times channels times bytes per sample as read, not as stored:
    // 800 frames of 24 bits give 800 * 4 = 3200. In the cut file 57 data bytes remain, 28 whole
    // frames of 2.
    const struct {
        const char *name;
        QByteArray bytes;
        QAudioFormat::SampleFormat sampleFormat;
        int channels;
        qsizetype sampleBytes;
    } cases[] = {
        {"16-bit mono", pcmWave(800), QAudioFormat::Int16, 1, 1600},
        {"8-bit stereo", pcmWave(800, {1, 2, 8, {}}), QAudioFormat::UInt8, 2, 1600},
        {"24-bit, widened to 32", pcmWave(800, {1, 1, 24, {}}), QAudioFormat::Int32, 1, 3200},
        {"32-bit float", pcmWave(800, {3, 1, 32, {}}), QAudioFormat::Float, 1, 3200},
        {"extensible 24-bit", pcmWave(800, extensible(1, 24)), QAudioFormat::Int32, 1, 3200},
        {"data cut short, whole frames kept", pcmWave(800).left(kDataStart + 8 + 57),
         QAudioFormat::Int16, 1, 56},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WaveFile wave = readBytes(c.bytes);
        ASSERT_EQ(wave.status, WaveFile::Valid);
        EXPECT_EQ(wave.format.sampleFormat(), c.sampleFormat);
        EXPECT_EQ(wave.format.channelCount(), c.channels);
        EXPECT_EQ(wave.format.sampleRate(), 8000);
        EXPECT_EQ(wave.samples.size(), c.sampleBytes);
    }
}

TEST(WaveFile, readWaveFile_24BitSamples_fillTheHighBytes) {
    QByteArray bytes = pcmWave(2, {1, 1, 24, {}});
    // The two samples are the last 6 bytes of the file. Each moves up one byte in its
    // little-endian 32-bit value, so 01 02 03 becomes 00 01 02 03 and keeps its loudness relative
    // to full scale.
    bytes.replace(bytes.size() - 6, 6, QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_EQ(readBytes(bytes).samples, QByteArray("\x00\x01\x02\x03\x00\x04\x05\x06", 8));
}

} // namespace
