#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

namespace platform {

// A wave file read for playing: its sample format and its samples.
struct WaveFile {
    enum Status { Valid, NotFound, CannotOpen, NotWaveData, UnsupportedCoding };
    Status status = NotFound;
    QAudioFormat format;
    QByteArray samples;
};

// Reads a RIFF wave file: "RIFF", "WAVE", a "fmt " chunk of at least 16 bytes
// that describes a sound and, after it, a "data" chunk, with any other chunks
// around them. Samples cut short by the end of the file are kept as far as they
// go, in whole frames. PCM of 8, 16, 24 and 32 bits and 32-bit float are
// playable (24-bit samples come back widened to 32 bits); any other coding
// is UnsupportedCoding.
WaveFile readWaveFile(const QString &path);

} // namespace platform
