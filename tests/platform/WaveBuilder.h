#pragma once

// Wave files made in the tests themselves, good and broken.
#include <QByteArray>
#include <QtEndian>

namespace wavetest {

constexpr int kFormatStart = 20; // after "RIFF", its size, "WAVE", "fmt " and its size
constexpr int kDataStart = 36;

inline void appendLe32(QByteArray &bytes, quint32 value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

inline void appendLe16(QByteArray &bytes, quint16 value) {
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

struct Coding {
    quint16 tag = 1; // PCM
    quint16 channels = 1;
    quint16 bits = 16;
    QByteArray extension; // format bytes after the first 16
};

// The format extension of WAVE_FORMAT_EXTENSIBLE with the given coding's tag.
inline Coding extensible(quint16 subTag, quint16 bits) {
    Coding coding{0xFFFE, 1, bits, {}};
    appendLe16(coding.extension, 22);
    appendLe16(coding.extension, bits);
    appendLe32(coding.extension, 4); // front centre
    appendLe16(coding.extension, subTag);
    coding.extension.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return coding;
}

// A wave file of a square tone, mono 16-bit PCM unless told otherwise.
inline QByteArray pcmWave(int frames = 800, const Coding &coding = {}) {
    constexpr quint32 rate = 8000;
    const quint16 blockAlign = quint16(coding.channels * ((coding.bits + 7) / 8));
    QByteArray data;
    for (int i = 0; i < frames * blockAlign; ++i)
        data.append(char((i / 40) % 2 ? 0x40 : 0xC0));

    QByteArray wave = "WAVEfmt ";
    appendLe32(wave, quint32(16 + coding.extension.size()));
    appendLe16(wave, coding.tag);
    appendLe16(wave, coding.channels);
    appendLe32(wave, rate);
    appendLe32(wave, rate * blockAlign); // bytes per second
    appendLe16(wave, blockAlign);
    appendLe16(wave, coding.bits);
    wave += coding.extension;
    wave += "data";
    appendLe32(wave, quint32(data.size()));
    wave += data;

    QByteArray riff = "RIFF";
    appendLe32(riff, quint32(wave.size()));
    return riff + wave;
}

inline QByteArray withField16(QByteArray wave, int formatOffset, quint16 value) {
    qToLittleEndian(value, wave.data() + kFormatStart + formatOffset);
    return wave;
}

inline QByteArray withChunkAt(QByteArray wave, int at, const QByteArray &chunk) {
    wave.insert(at, chunk);
    qToLittleEndian(quint32(wave.size() - 8), wave.data() + 4);
    return wave;
}

} // namespace wavetest
