#pragma once

#include "platform/media/WavePlayer.h"

#include <QString>

namespace platform {

// What WavePlayer plays through: a wave file read and sent to the audio
// output over Qt Multimedia. It lives in the module pellwick_sound, which the
// player opens at its first sound, so that a start of the program does not
// load Qt Multimedia and the sound server's libraries.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Ends the sound held before, then reads the file and opens the output for it.
    virtual WavePlayer::ErrorCode open(const QString &fileName) = 0;
    // Plays the opened sound from its start without waiting for its end.
    virtual WavePlayer::ErrorCode play() = 0;
    virtual void close() = 0;
    virtual bool isPlaying() const = 0;
};

// The module's entry: a new output, owned by the caller.
using MakeSoundOutput = SoundOutput *(*)();
inline constexpr char kMakeSoundOutput[] = "pellwickMakeSoundOutput";

// The output itself, for the module.
SoundOutput *makeQtSoundOutput();

} // namespace platform
