/*
 * Drives WavePlayer through Open, Play and Close with generated wave files, and checks the result,
 * the error code and the message after each step. The fixture's suite first starts a private sound
 * server, whose address reaches the audio library through the environment. Where there is still no
 * device, valid files must end in NoAudioDevice and the tests that need sound are skipped. A later
 * call replaces the error of an earlier one, so each error is checked before the next call.
 */
#include "platform/media/WavePlayer.h"

#include "platform/core/Waits.h"
#include "tests/platform/WaveBuilder.h"
#include "tests/support/WriteBytes.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>

using platform::WavePlayer;
using namespace wavetest;

namespace {

bool hasAudioOutput() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

// A private sound server with a null sink, so that the player meets a real
// audio device on machines without one. It must run before the process first
// asks for audio devices. Without the server program the tests see no device.
class NullSoundServer {
public:
    // Leaves PULSE_SERVER as it was if the program or the folder is missing, or if the socket does
    // not appear in time; the tests then go by whatever device the machine has.
    NullSoundServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_dir.isValid())
            return;
        // The socket serves twice: its appearance shows that the server is up, and its path is the
        // address given to clients.
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both variables point into the private folder, so that the server does not mix its files
        // with those of the user's own sound server.
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_server.setProcessEnvironment(environment);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The server ends with the test process, even when that is killed.
        m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // With -n the server loads no default script, so it has just the two modules named here:
        // the silent sink and the socket. The idle time of -1 keeps it running between tests, when
        // no client is connected.
        m_server.start(
            program,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--system=no"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        QTimer poll; // wakes the wait while the server starts
        poll.start(10);
        // The variable is set only once the socket exists, because the audio library reads it when
        // it first connects.
        if (platform::waitUntilOrTimeout([&] { return QFile::exists(socket); }, 10.0))
            qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    }
    // Asks the server to end and gives it up to 5 s, while the folder with its socket still
    // exists.
    ~NullSoundServer() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    NullSoundServer(const NullSoundServer &) = delete;
    NullSoundServer &operator=(const NullSoundServer &) = delete;

private:
    // Declared before the process, so destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_server;
};

class WavePlayerTest : public ::testing::Test {
protected:
    // One server serves the whole suite. This runs before the first fixture object, and so before
    // the first WavePlayer, is made.
    static void SetUpTestSuite() { s_server = new NullSoundServer; }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        return testsupport::writeBytes(m_dir.filePath(name), bytes);
    }

    // Checks code and message together. The message is compared as a std::string so that a failure
    // prints readable text.
    void expectError(int code, const char *text) {
        EXPECT_EQ(m_player.Error(), code);
        EXPECT_EQ(m_player.ErrorMessage().toStdString(), text);
    }

    // A valid file either opens or meets the missing device, never anything else.
    void expectValidOpen(bool opened) {
        if (hasAudioOutput()) {
            EXPECT_TRUE(opened);
            expectError(WavePlayer::NoError, "The operation completed successfully.");
        } else {
            EXPECT_FALSE(opened);
            expectError(WavePlayer::NoAudioDevice, "No audio output device is available.");
        }
    }

    static inline NullSoundServer *s_server = nullptr;
    QTemporaryDir m_dir;
    WavePlayer m_player;
};

TEST_F(WavePlayerTest, open_missingOrBrokenFiles_failWithTheirError) {
    const QByteArray valid = pcmWave();
    // What stands at the file's path before Open: a file with the given bytes, nothing, or a
    // folder.
    enum class Made { File, Nothing, Folder };
    struct Failure {
        int error;
        const char *text;
    };
    const Failure notFound{WavePlayer::FileNotFound, "The sound file was not found."};
    const Failure cannotOpen{WavePlayer::CannotOpenFile, "The sound file cannot be opened."};
    const Failure notWave{WavePlayer::NotWaveData, "The file is not a wave file."};
    // The cases made with withField16 change one field of a valid format chunk: offset 2 is the
    // channel count, 12 the bytes per frame, 14 the bits per sample. With 24 bits a mono sample
    // needs 3 bytes but the frame still has 2; with 3 bytes per frame two channels cannot have
    // equal shares.
    const struct {
        const char *name;
        Made made;
        QByteArray bytes;
        Failure failure;
    } cases[] = {
        {"missing", Made::Nothing, {}, notFound},
        {"folder", Made::Folder, {}, cannotOpen},
        {"empty", Made::File, QByteArray(), notWave},
        {"text", Made::File, "This is no sound at all.\r\n", notWave},
        {"truncated header", Made::File, valid.left(20), notWave},
        {"riff of another kind", Made::File,
         QByteArray("RIFF\x04\x00\x00\x00"
                    "AVI ",
                    12),
         notWave},
        {"format without data", Made::File, valid.left(kDataStart), notWave},
        {"format chunk too short", Made::File,
         [&] {
             QByteArray bytes = valid;
             // Byte 16 is the low byte of the format chunk's size, after the 12 bytes of the RIFF
             // header and the chunk's name. A size of 8 is less than the 16 bytes a format needs.
             bytes[16] = 8;
             return bytes;
         }(),
         notWave},
        {"data without format", Made::File, valid.left(12) + valid.mid(kDataStart), notWave},
        {"no channels", Made::File, withField16(valid, 2, 0), notWave},
        {"frames too small for their samples", Made::File, withField16(valid, 14, 24), notWave},
        {"frames not split among the channels", Made::File,
         withField16(pcmWave(800, {1, 2, 8, {}}), 12, 3), notWave},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".wav");
        if (c.made == Made::File) {
            writeFile(name, c.bytes);
        } else if (c.made == Made::Folder) {
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(name));
        }
        m_player.FileName = m_dir.filePath(name);
        EXPECT_FALSE(m_player.Open());
        expectError(c.failure.error, c.failure.text);
        // A failed Open leaves nothing to play, and Play then reports its own error in place of
        // the one from Open.
        EXPECT_FALSE(m_player.Play());
        expectError(WavePlayer::NotOpen, "No sound file is open.");
    }
}

TEST_F(WavePlayerTest, open_codingsOtherThanPcmAndFloat_areDeviceError) {
    // These files are well formed, so they must not be reported as NotWaveData. The expected error
    // is the same with and without an audio device, so the coding has to be judged before a
    // missing device is reported. Tag 3 alone is not enough for float: 16 bits are refused.
    const struct {
        const char *name;
        Coding coding;
    } cases[] = {
        {"IMA ADPCM", {0x11, 1, 4, {}}},
        {"mu-law", {7, 1, 8, {}}},
        {"16-bit float", {3, 1, 16, {}}},
        {"extensible ADPCM", extensible(0x11, 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_player.FileName = writeFile(QStringLiteral("coded.wav"), pcmWave(800, c.coding));
        EXPECT_FALSE(m_player.Open());
        expectError(WavePlayer::DeviceError, "The audio device cannot play the file.");
    }
}

TEST_F(WavePlayerTest, open_validWaves_openOrReportTheMissingDevice) {
    const QByteArray list = QByteArray("LIST\x04\x00\x00\x00"
                                       "abcd",
                                       12);
    // The size says 3, but a RIFF chunk of odd size is followed by a pad byte that the size leaves
    // out. A reader that forgot it would look for the next chunk one byte early.
    const QByteArray oddList = QByteArray("LIST\x03\x00\x00\x00"
                                          "abc\x00",
                                          12);
    // In the cut file 101 - 44 = 57 data bytes are left, so its last frame is half there; it must
    // still open.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"plain", pcmWave()},
        {"8-bit stereo", pcmWave(800, {1, 2, 8, {}})},
        {"24-bit", pcmWave(800, {1, 1, 24, {}})},
        {"32-bit", pcmWave(800, {1, 1, 32, {}})},
        {"32-bit float", pcmWave(800, {3, 1, 32, {}})},
        {"extensible 16-bit", pcmWave(800, extensible(1, 16))},
        {"extensible 24-bit", pcmWave(800, extensible(1, 24))},
        {"format tag 0", pcmWave(800, {0, 1, 16, {}})},
        {"no samples", pcmWave(0)},
        {"chunk before the format", withChunkAt(pcmWave(), 12, list)},
        {"odd-sized chunk before the format", withChunkAt(pcmWave(), 12, oddList)},
        {"chunk between format and data", withChunkAt(pcmWave(), kDataStart, list)},
        {"odd-sized chunk between format and data", withChunkAt(pcmWave(), kDataStart, oddList)},
        {"data cut short by the end of the file", pcmWave().left(101)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_player.FileName =
            writeFile(QString::fromLatin1(c.name) + QStringLiteral(".wav"), c.bytes);
        expectValidOpen(m_player.Open());
        // The second Open comes while the first may still be open, and must give the same result.
        m_player.SetWait(false);
        const bool opened = m_player.Open();
        expectValidOpen(opened);
        // Play is tried even for the wave without samples, which must succeed too.
        if (opened) {
            EXPECT_TRUE(m_player.Play());
            expectError(WavePlayer::NoError, "The operation completed successfully.");
        }
    }
}

TEST_F(WavePlayerTest, play_withoutOpen_isNotOpen) {
    EXPECT_FALSE(m_player.Play());
    expectError(WavePlayer::NotOpen, "No sound file is open.");
}

TEST_F(WavePlayerTest, close_afterAFailure_clearsTheError) {
    m_player.FileName = writeFile(QStringLiteral("x.wav"), "text");
    EXPECT_FALSE(m_player.Open());
    // Close resets the error although no sound was open.
    m_player.Close();
    expectError(WavePlayer::NoError, "The operation completed successfully.");
}

TEST_F(WavePlayerTest, open_nextSound_endsTheOneBefore) {
    if (!hasAudioOutput())
        GTEST_SKIP() << "no audio output device on this machine";
    // A tone of 20 s that is still playing when the next Open comes.
    const QString longTone = writeFile(QStringLiteral("first.wav"), pcmWave(8000 * 20));
    m_player.FileName = longTone;
    ASSERT_TRUE(m_player.Open());
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(m_player.IsPlaying());

    // Even an Open that fails ends the sound before it, so the long tone must not go on or be
    // playable again.
    m_player.FileName = writeFile(QStringLiteral("second.wav"), "not a wave");
    EXPECT_FALSE(m_player.Open());
    EXPECT_FALSE(m_player.IsPlaying());
    EXPECT_FALSE(m_player.Play());
    expectError(WavePlayer::NotOpen, "No sound file is open.");

    m_player.FileName = longTone;
    ASSERT_TRUE(m_player.Open());
    ASSERT_TRUE(m_player.Play());
    m_player.FileName = writeFile(QStringLiteral("third.wav"), pcmWave());
    ASSERT_TRUE(m_player.Open());
    // Opening does not start the new sound: the old one has stopped and nothing plays until Play
    // is called.
    EXPECT_FALSE(m_player.IsPlaying());
    ASSERT_TRUE(m_player.Play());
    m_player.Close();
    EXPECT_FALSE(m_player.IsPlaying());
}

TEST_F(WavePlayerTest, play_returnsAtOnce_andTheSoundEndsOnItsOwn) {
    if (!hasAudioOutput())
        GTEST_SKIP() << "no audio output device on this machine";
    m_player.FileName = writeFile(QStringLiteral("Comms OK.wav"), pcmWave(800)); // 0.1 s
    m_player.SetWait(false);
    ASSERT_TRUE(m_player.Open());
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(m_player.IsPlaying());
    // The sound lasts 0.1 s; the 10 s only keep a sound that does not end from hanging the test.
    // The result is not needed, as the next line checks the state itself.
    platform::waitUntilOrTimeout([&] { return !m_player.IsPlaying(); }, 10.0);
    EXPECT_FALSE(m_player.IsPlaying());
    // Played again from its start.
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(m_player.IsPlaying());
}

// Without a sound server (run on its own, as ctest runs each case) the machine
// has no audio device, unless a desktop provides one.
TEST(WavePlayerWithoutDevice, open_validWave_isNoAudioDevice) {
    if (hasAudioOutput())
        GTEST_SKIP() << "this machine has an audio output device";
    QTemporaryDir dir;
    const QString path =
        testsupport::writeBytes(dir.filePath(QStringLiteral("Install Error.wav")), pcmWave());

    WavePlayer player;
    player.FileName = path;
    EXPECT_FALSE(player.Open());
    EXPECT_EQ(player.Error(), WavePlayer::NoAudioDevice);
    EXPECT_EQ(player.ErrorMessage().toStdString(), "No audio output device is available.");
    // The missing device also leaves the player without an open sound, so Play changes the error
    // from NoAudioDevice to NotOpen.
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.Error(), WavePlayer::NotOpen);
}

} // namespace
