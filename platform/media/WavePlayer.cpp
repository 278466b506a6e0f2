#include "platform/media/WavePlayer.h"

#include "platform/media/WaveFile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace platform {

namespace {

WavePlayer::ErrorCode fileError(WaveFile::Status status) {
    switch (status) {
    case WaveFile::NotFound:
        return WavePlayer::FileNotFound;
    case WaveFile::CannotOpen:
        return WavePlayer::CannotOpenFile;
    case WaveFile::UnsupportedCoding:
        return WavePlayer::DeviceError;
    default:
        return WavePlayer::NotWaveData;
    }
}

QAudioDevice chooseOutput(const QList<QAudioDevice> &outputs) {
    const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
    return preferred.isNull() ? outputs.first() : preferred;
}

} // namespace

WavePlayer::WavePlayer(QObject *parent) : QObject(parent) {}

WavePlayer::~WavePlayer() {
    releaseSound();
}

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

void WavePlayer::releaseSound() {
    if (!m_sink)
        return;
    m_sink->stop();
    delete m_sink;
    m_sink = nullptr;
    m_stream.close();
    m_samples.clear();
}

bool WavePlayer::Open() {
    releaseSound();

    WaveFile wave = readWaveFile(FileName);
    if (wave.status != WaveFile::Valid)
        return fail(fileError(wave.status));
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty())
        return fail(NoAudioDevice);
    const QAudioDevice output = chooseOutput(outputs);
    if (!output.isFormatSupported(wave.format))
        return fail(DeviceError);

    // The samples are in memory now, so the sound is open when this returns.
    m_samples = std::move(wave.samples);
    m_stream.setBuffer(&m_samples);
    m_stream.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(output, wave.format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, &WavePlayer::onStateChanged);
    return succeed();
}

bool WavePlayer::Play() {
    if (!m_sink)
        return fail(NotOpen);
    m_sink->stop();
    m_stream.seek(0);
    m_sink->start(&m_stream);
    if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError)
        return fail(DeviceError);
    return succeed();
}

// At the end of the samples the sink goes idle; stopping it frees the device.
void WavePlayer::onStateChanged() {
    if (m_sink && m_sink->state() == QAudio::IdleState && m_stream.atEnd())
        m_sink->stop();
}

void WavePlayer::Close() {
    releaseSound();
    succeed();
}

int WavePlayer::Error() const {
    return m_error;
}

QString WavePlayer::ErrorMessage() const {
    return errorText(m_error);
}

bool WavePlayer::IsPlaying() const {
    return m_sink && m_sink->state() == QAudio::ActiveState;
}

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
