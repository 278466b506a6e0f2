#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QString>

class QAudioSink;

namespace platform {

// MCI-like wave player: holds at most one sound file, opened by name, played
// without blocking. Every operation leaves an error code and its text.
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
    void releaseSound();
    void onStateChanged();

    QAudioSink *m_sink = nullptr;
    QByteArray m_samples;
    QBuffer m_stream;
    ErrorCode m_error = NoError;
    bool m_wait = true;
};

} // namespace platform
