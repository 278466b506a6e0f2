#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class SoundOutput;

// MCI-like wave player: holds at most one sound file, opened by name, played
// without blocking. Every operation leaves an error code and its text. The
// sound output (SoundOutput.h) is loaded at the first Open.
class WavePlayer : public QObject {
    Q_OBJECT
public:
    enum ErrorCode {
        NoError = 0,
        FileNotFound,
        CannotOpenFile,
        NotWaveData,
        NoAudioDevice,
        DeviceError,
        NotOpen
    };

    explicit WavePlayer(QObject *parent = nullptr);
    ~WavePlayer() override;

    QString FileName; // the file to open next

    // One-shot: decides whether the next operation waits for the device, then
    // lapses back to waiting. Opening is complete when Open returns and Play
    // never waits, so no operation here ever has to wait.
    void SetWait(bool wait);
    // Closes the sound held before (ending it) and opens FileName.
    bool Open();
    // Starts playing the opened file from its start and returns at once.
    bool Play();
    void Close();

    int Error() const;
    QString ErrorMessage() const;
    bool IsPlaying() const;

    static QString errorText(int code);

private:
    bool succeed();
    bool fail(ErrorCode code);
    bool result(ErrorCode code);

    std::unique_ptr<SoundOutput> m_output;
    ErrorCode m_error = NoError;
    bool m_wait = true;
};

} // namespace platform
