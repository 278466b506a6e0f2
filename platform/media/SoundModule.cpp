// The module pellwick_sound: the sound output on Qt Multimedia, opened by
// WavePlayer at its first sound.
#include "platform/media/SoundOutput.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT platform::SoundOutput *pellwickMakeSoundOutput() {
    return platform::makeQtSoundOutput();
}

static_assert(std::is_same_v<decltype(&pellwickMakeSoundOutput), platform::MakeSoundOutput>);
