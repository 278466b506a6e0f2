/*
 * Opens shared libraries that are linked into the test program as byte arrays, and checks what
 * their entries do. Each image goes through the opener as a view with the name of the wanted
 * entry. What comes back is either a usable address with an empty error, or null with the loader's
 * reason in the error string. One test forces both ways of opening in turn, and the others leave
 * the choice to the opener.
 */
#include "platform/core/EmbeddedModule.h"
#include "platform/media/JpegDecoder.h"
#include "platform/media/SoundOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

// The arrays are declared without a bound, so sizeof cannot be used on them here; each needs its
// own size constant.
extern const unsigned char pellwickSoundModule[];
extern const std::size_t pellwickSoundModuleSize;
extern const unsigned char pellwickJpegModule[];
extern const std::size_t pellwickJpegModuleSize;

namespace {

// The view copies nothing. It may be passed around freely because the array it points to lives as
// long as the program.
QByteArrayView soundModule() {
    return QByteArrayView(pellwickSoundModule, qsizetype(pellwickSoundModuleSize));
}

// The sound module's image as the program holds it opens from memory and,
// where the system does not run code from memory, from a temporary file that
// is gone once it is open; either way its entry makes an output that reads files.
TEST(EmbeddedModule, soundModuleImage_opensEitherWayAndItsEntryWorks) {
    QTemporaryDir temporary;
    // qgetenv gives an empty array both for an unset and for an empty variable, so this flag is
    // needed to restore the right one of the two.
    const bool tmpdirSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // With TMPDIR pointing into a folder of the test's own, the path of a temporary module can be
    // recognised and leftovers can be looked for.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    for (const auto file : {platform::ModuleFile::InMemory, platform::ModuleFile::Temporary}) {
        SCOPED_TRACE(file == platform::ModuleFile::InMemory ? "in memory" : "temporary file");
        QString error;
        void *entry = platform::openEmbeddedModuleFrom(file, "pellwick_sound", soundModule(),
                                                       platform::kMakeSoundOutput, error);
        ASSERT_NE(entry, nullptr) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        // dladdr gives the path under which the object holding the address was loaded. That path
        // proves which way was taken, since an address alone would look the same for both.
        Dl_info from{};
        ASSERT_NE(dladdr(entry, &from), 0);
        EXPECT_TRUE(QString::fromLocal8Bit(from.dli_fname)
                        .startsWith(file == platform::ModuleFile::InMemory
                                        ? QStringLiteral("/proc/self/fd/")
                                        : temporary.path()))
            << from.dli_fname;
        std::unique_ptr<platform::SoundOutput> output(
            reinterpret_cast<platform::MakeSoundOutput>(entry)());
        EXPECT_EQ(output->open(QStringLiteral("/nonexistent/Log On.wav")),
                  platform::WavePlayer::FileNotFound);
        EXPECT_EQ(output->play(), platform::WavePlayer::NotOpen);
        EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    }
    if (tmpdirSet)
        qputenv("TMPDIR", tmpdir);
    else
        qunsetenv("TMPDIR");
}

// Each module is its own, however many are opened.
TEST(EmbeddedModule, twoModules_eachGiveTheirOwnEntry) {
    const QByteArrayView jpegModule(pellwickJpegModule, qsizetype(pellwickJpegModuleSize));
    QString error;
    EXPECT_NE(platform::openEmbeddedModule("pellwick_sound", soundModule(),
                                           platform::kMakeSoundOutput, error),
              nullptr)
        << error.toStdString();
    EXPECT_NE(
        platform::openEmbeddedModule("pellwick_jpeg", jpegModule, platform::kDecodeJpeg, error),
        nullptr)
        << error.toStdString();
}

TEST(EmbeddedModule, imagesThatDoNotOpen_giveNoEntryAndSayWhy) {
    const QByteArray noLibrary("this is not a shared library");
    const struct {
        const char *name;
        QByteArrayView image;
        const char *entry;
        const char *reason; // the loader's word for it
    } cases[] = {
        {"not a library", noLibrary, platform::kMakeSoundOutput, "file too short"},
        {"empty", QByteArrayView(), platform::kMakeSoundOutput, "file too short"},
        {"no such entry", soundModule(), "noSuchEntry", "undefined symbol: noSuchEntry"},
    };
    // The case name doubles as the module name, and the error string is new for each case so that
    // no reason is carried over from the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(platform::openEmbeddedModule(c.name, c.image, c.entry, error), nullptr);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
    }
}

} // namespace
