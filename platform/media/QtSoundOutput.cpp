// The sound output on Qt Multimedia (see SoundOutput.h).
#include "platform/media/SoundOutput.h"
#include "platform/media/WaveFile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <memory>

namespace platform {

namespace {

// Meant for a failed status: Valid would fall into the default and come out as NotWaveData, so
// open() calls this only after ruling Valid out.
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

// The list must not be empty, since first() is taken when the system names no default device;
// open() checks that beforehand.
QAudioDevice chooseOutput(const QList<QAudioDevice> &outputs) {
    const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
    return preferred.isNull() ? outputs.first() : preferred;
}

class QtSoundOutput final : public SoundOutput {
public:
    ~QtSoundOutput() override { close(); }

    WavePlayer::ErrorCode open(const QString &fileName) override {
        // Closing comes before the checks, so after a failed open there is no sink and play()
        // answers NotOpen instead of repeating the old sound.
        close();
        WaveFile wave = readWaveFile(fileName);
        if (wave.status != WaveFile::Valid)
            return fileError(wave.status);
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        if (outputs.isEmpty())
            return WavePlayer::NoAudioDevice;
        const QAudioDevice output = chooseOutput(outputs);
        if (!output.isFormatSupported(wave.format))
            return WavePlayer::DeviceError;

        // The samples are in memory now, so the sound is open when this returns.
        m_samples = std::move(wave.samples);
        // QBuffer reads m_samples in place and takes a new buffer only while it is closed, hence
        // the close() above and the move before this line.
        m_stream.setBuffer(&m_samples);
        m_stream.open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(output, wave.format);
        // With the sink as context object, the connection ends together with the sink.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [this] { stopAtTheEnd(); });
        return WavePlayer::NoError;
    }

    WavePlayer::ErrorCode play() override {
        if (!m_sink)
            return WavePlayer::NotOpen;
        // Stopping first lets a running sound start over: the sink lets go of the stream before it
        // is rewound.
        m_sink->stop();
        m_stream.seek(0);
        m_sink->start(&m_stream);
        // An underrun only means that data came late, so it does not count as a failure to start.
        if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError)
            return WavePlayer::DeviceError;
        return WavePlayer::NoError;
    }

    void close() override {
        if (!m_sink)
            return;
        // The sink reads from m_stream, which reads from m_samples, so they are taken down in that
        // order.
        m_sink->stop();
        m_sink.reset();
        m_stream.close();
        m_samples.clear();
    }

    bool isPlaying() const override { return m_sink && m_sink->state() == QAudio::ActiveState; }

private:
    // At the end of the samples the sink goes idle; stopping it frees the device.
    void stopAtTheEnd() {
        // A sink also goes idle when it runs short of data, so atEnd() must confirm the end. The
        // stop() raises stateChanged again, but the state is then Stopped and the second call does
        // nothing.
        if (m_sink && m_sink->state() == QAudio::IdleState && m_stream.atEnd())
            m_sink->stop();
    }

    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_samples;
    QBuffer m_stream;
};

} // namespace

SoundOutput *makeQtSoundOutput() {
    return new QtSoundOutput;
}

} // namespace platform
