#include "platform/core/EmbeddedModule.h"
#include "platform/media/SoundOutput.h"

#include <gtest/gtest.h>
#include <memory>

extern const unsigned char pellwickSoundModule[];
extern const std::size_t pellwickSoundModuleSize;

namespace {

QByteArrayView soundModule() {
    return QByteArrayView(pellwickSoundModule, qsizetype(pellwickSoundModuleSize));
}

// The sound module's image as the program holds it: it opens from memory, and
// its entry makes an output that reads files.
TEST(EmbeddedModule, soundModuleImage_opensAndItsEntryWorks) {
    QString error;
    void *entry = platform::openEmbeddedModule("pellwick_sound", soundModule(),
                                               platform::kMakeSoundOutput, error);
    ASSERT_NE(entry, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    std::unique_ptr<platform::SoundOutput> output(
        reinterpret_cast<platform::MakeSoundOutput>(entry)());
    EXPECT_EQ(output->open(QStringLiteral("/nonexistent/Log On.wav")),
              platform::WavePlayer::FileNotFound);
    EXPECT_EQ(output->play(), platform::WavePlayer::NotOpen);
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(platform::openEmbeddedModule(c.name, c.image, c.entry, error), nullptr);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
    }
}

} // namespace
