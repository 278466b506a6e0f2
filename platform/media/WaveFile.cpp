/*
 * Turns a RIFF file into samples and a QAudioFormat that Qt can play. readWaveFile() settles
 * whether the file exists and opens, then readSound() checks the header and has readChunks() walk
 * the chunks in file order until the data chunk. The raw bytes of the format chunk are carried
 * along and parsed where needed; readFormat() lets them through only after describesSound(), and
 * the later divisions by channels and blockAlign rely on that.
 */
#include "platform/media/WaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace platform {

namespace {

constexpr qint64 kRiffHeaderSize = 12;
constexpr qint64 kChunkHeaderSize = 8;
constexpr quint32 kMinFormatSize = 16;
// The tag is two bytes at offset 24, so 24 + 2 = 26 bytes must be there before it is read.
constexpr quint32 kExtensibleFormatSize = 26; // up to the sub-format's tag
constexpr int kSubFormatOffset = 24;

// Format tags; 0 is PCM as some old writers left it.
constexpr quint16 kUnknownPcm = 0;
constexpr quint16 kPcm = 1;
constexpr quint16 kIeeeFloat = 3;
constexpr quint16 kExtensible = 0xFFFE;

struct ChunkHeader {
    QByteArray id;
    quint32 size = 0;
};

struct FormatChunk {
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
};

// The chunk must hold at least 16 bytes, which readFormat() ensures. The byte rate at offset 8 is
// skipped because nothing here uses it.
FormatChunk parseFormat(const QByteArray &chunk) {
    const char *bytes = chunk.constData();
    FormatChunk format{qFromLittleEndian<quint16>(bytes), qFromLittleEndian<quint16>(bytes + 2),
                       qFromLittleEndian<quint32>(bytes + 4),
                       qFromLittleEndian<quint16>(bytes + 12),
                       qFromLittleEndian<quint16>(bytes + 14)};
    // The sub-format GUID begins with the plain tag of the coding.
    if (format.tag == kExtensible && chunk.size() >= qsizetype(kExtensibleFormatSize))
        format.tag = qFromLittleEndian<quint16>(bytes + kSubFormatOffset);
    return format;
}

// The bytes each sample takes in a frame.
int containerBytes(const FormatChunk &format) {
    // For 24-bit stereo, blockAlign 6 / 2 channels = 3 bytes. The channel count must not be zero.
    return format.blockAlign / format.channels;
}

// A format that describes no sound (no channels, no rate, empty frames), or
// whose frames cannot hold their channels' samples.
bool describesSound(const FormatChunk &format) {
    // The order matters: channels is tested before the remainder and containerBytes() divide by
    // it. 20 bits in a 3-byte container pass (20 <= 24), while 16 bits in a 1-byte container do
    // not.
    return format.channels > 0 && format.sampleRate > 0 && format.bitsPerSample > 0 &&
           format.blockAlign > 0 && format.blockAlign % format.channels == 0 &&
           format.bitsPerSample <= containerBytes(format) * 8;
}

QAudioFormat::SampleFormat playableSampleFormat(const FormatChunk &format) {
    const int bytes = containerBytes(format);
    if (format.tag == kIeeeFloat)
        return bytes == 4 && format.bitsPerSample == 32 ? QAudioFormat::Float
                                                        : QAudioFormat::Unknown;
    if (format.tag != kPcm && format.tag != kUnknownPcm)
        return QAudioFormat::Unknown;
    // The container decides, not bitsPerSample: 12-bit samples stored in 2 bytes play as Int16.
    switch (bytes) {
    case 1:
        return QAudioFormat::UInt8;
    case 2:
        return QAudioFormat::Int16;
    // Three bytes map to Int32 because readSound() widens such samples before they are handed out.
    case 3:
    case 4:
        return QAudioFormat::Int32;
    default:
        return QAudioFormat::Unknown;
    }
}

// 24-bit samples into the high bytes of 32-bit ones.
QByteArray widen24To32(const QByteArray &samples) {
    // The low byte stays zero, so the bytes 01 02 03 become 00 01 02 03, the same sample scaled by
    // 256. Leftover bytes short of a sample are dropped: 7 bytes give 8, not 12.
    QByteArray wide(samples.size() / 3 * 4, '\0');
    for (qsizetype in = 0, out = 0; in + 3 <= samples.size(); in += 3, out += 4) {
        wide[out + 1] = samples[in];
        wide[out + 2] = samples[in + 1];
        wide[out + 3] = samples[in + 2];
    }
    return wide;
}

bool readChunkHeader(QFile &file, ChunkHeader &header) {
    const QByteArray bytes = file.read(kChunkHeaderSize);
    if (bytes.size() != kChunkHeaderSize)
        return false;
    header.id = bytes.left(4);
    header.size = qFromLittleEndian<quint32>(bytes.constData() + 4);
    return true;
}

// Moves past a chunk's body; RIFF pads odd sizes to a whole word.
bool skipChunk(QFile &file, quint32 size) {
    // Computed in 64 bits so that a size near 4 GiB cannot wrap. A body of 5 bytes at position 20
    // ends at 20 + 5 + 1 = 26.
    const qint64 next = file.pos() + qint64(size) + (size & 1u);
    return next <= file.size() && file.seek(next);
}

bool readFormat(QFile &file, quint32 size, QByteArray &format) {
    if (size < kMinFormatSize)
        return false;
    format = file.read(size);
    if (size & 1u)
        file.read(1); // the pad byte
    // The length is compared first, so a chunk cut short by the end of the file never reaches
    // parseFormat().
    return format.size() == qsizetype(size) && describesSound(parseFormat(format));
}

QByteArray readWholeFrames(QFile &file, quint32 size, int blockAlign) {
    // The size in the header may exceed what is left. With 1000 bytes announced, 403 left and a
    // blockAlign of 4, 403 are read and 400 kept.
    QByteArray samples = file.read(qMin(qint64(size), file.size() - file.pos()));
    samples.truncate(samples.size() - samples.size() % blockAlign);
    return samples;
}

// Finds the format chunk and then the data chunk, whatever lies around them.
bool readChunks(QFile &file, QByteArray &format, QByteArray &samples) {
    ChunkHeader chunk;
    while (readChunkHeader(file, chunk)) {
        if (chunk.id == "data") {
            // An accepted format chunk has at least 16 bytes, so empty means that none came before
            // the data.
            if (format.isEmpty())
                return false;
            samples = readWholeFrames(file, chunk.size, parseFormat(format).blockAlign);
            return true;
        }
        if (chunk.id == "fmt ") {
            if (!readFormat(file, chunk.size, format))
                return false;
        } else if (!skipChunk(file, chunk.size)) {
            return false;
        }
    }
    return false;
}

WaveFile::Status readSound(QFile &file, WaveFile &wave) {
    const QByteArray riff = file.read(kRiffHeaderSize);
    QByteArray formatChunk;
    // Bytes 4 to 7, the overall size, are not checked; the chunk walk goes by the real file size.
    if (riff.size() != kRiffHeaderSize || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE" ||
        !readChunks(file, formatChunk, wave.samples))
        return WaveFile::NotWaveData;

    const FormatChunk format = parseFormat(formatChunk);
    const QAudioFormat::SampleFormat sampleFormat = playableSampleFormat(format);
    if (sampleFormat == QAudioFormat::Unknown)
        return WaveFile::UnsupportedCoding;
    // Only PCM gets here with 3-byte containers, as float of that width was refused above.
    if (containerBytes(format) == 3)
        wave.samples = widen24To32(wave.samples);
    wave.format.setSampleRate(int(format.sampleRate));
    wave.format.setChannelCount(format.channels);
    wave.format.setSampleFormat(sampleFormat);
    return WaveFile::Valid;
}

} // namespace

WaveFile readWaveFile(const QString &path) {
    WaveFile wave;
    // The status starts as NotFound, so this early return needs no assignment. A folder does exist
    // and therefore counts as CannotOpen below.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return wave;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        wave.status = WaveFile::CannotOpen;
        return wave;
    }
    wave.status = readSound(file, wave);
    return wave;
}

} // namespace platform
