/*
 * Drives one SoundOutput from the embedded module and keeps the outcome of the last operation.
 * Open() creates the output when there is none and later calls reuse it; Open() and Play() pass
 * its code through result(), which stores it for Error() and ErrorMessage() and turns it into the
 * bool returned.
 */
#include "platform/media/WavePlayer.h"

#include "platform/core/EmbeddedModule.h"
#include "platform/media/SoundOutput.h"

// The image of the module pellwick_sound (cmake/EmbedModule.cmake).
extern const unsigned char pellwickSoundModule[];
extern const std::size_t pellwickSoundModuleSize;

namespace platform {

namespace {

// A new output from the module, opened once; nothing when it does not load.
SoundOutput *makeSoundOutput() {
    // The entry is looked up once and kept even when null, so later Open() calls after a failed
    // load fail without another try.
    static const auto make = reinterpret_cast<MakeSoundOutput>(embeddedModuleEntry(
        "pellwick_sound", QByteArrayView(pellwickSoundModule, qsizetype(pellwickSoundModuleSize)),
        kMakeSoundOutput));
    return make ? make() : nullptr;
}

} // namespace

WavePlayer::WavePlayer(QObject *parent) : QObject(parent) {}

// Defined here because the unique_ptr needs the complete SoundOutput to delete it, and the header
// only declares that class.
WavePlayer::~WavePlayer() = default;

void WavePlayer::SetWait(bool wait) {
    m_wait = wait;
}

bool WavePlayer::succeed() {
    m_wait = true;
    m_error = NoError;
    return true;
}

bool WavePlayer::fail(ErrorCode code) {
    m_wait = true;
    m_error = code;
    return false;
}

// Both branches set m_wait back to true, so a SetWait() lasts for one operation whether it
// succeeds or fails.
bool WavePlayer::result(ErrorCode code) {
    return code == NoError ? succeed() : fail(code);
}

bool WavePlayer::Open() {
    if (!m_output)
        m_output.reset(makeSoundOutput());
    // Without its library there is no output to play on.
    if (!m_output)
        return fail(NoAudioDevice);
    return result(m_output->open(FileName));
}

// Playing before any Open() reports NotOpen and does not load the module.
bool WavePlayer::Play() {
    if (!m_output)
        return fail(NotOpen);
    return result(m_output->play());
}

void WavePlayer::Close() {
    if (m_output)
        m_output->close();
    // Closing counts as a success even with nothing open, and it clears an earlier error.
    succeed();
}

int WavePlayer::Error() const {
    return m_error;
}

QString WavePlayer::ErrorMessage() const {
    return errorText(m_error);
}

bool WavePlayer::IsPlaying() const {
    return m_output && m_output->isPlaying();
}

// Takes an int, so a number outside ErrorCode is possible and gets the last text.
QString WavePlayer::errorText(int code) {
    switch (code) {
    case NoError:
        return QStringLiteral("The operation completed successfully.");
    case FileNotFound:
        return QStringLiteral("The sound file was not found.");
    case CannotOpenFile:
        return QStringLiteral("The sound file cannot be opened.");
    case NotWaveData:
        return QStringLiteral("The file is not a wave file.");
    case NoAudioDevice:
        return QStringLiteral("No audio output device is available.");
    case DeviceError:
        return QStringLiteral("The audio device cannot play the file.");
    case NotOpen:
        return QStringLiteral("No sound file is open.");
    }
    return QStringLiteral("Unknown sound error.");
}

} // namespace platform
