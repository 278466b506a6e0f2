/*
 * Checks how the raw bytes of a script become lines of text, first in memory through
 * SplitTextLines and then from disk through ReadTextLines. The in-memory part is a table of byte
 * strings and expected lines that runs through one parameterised test. The disk part builds its
 * paths in a temporary folder and looks at the opened flag, which tells an empty file from a path
 * that could not be read.
 */
#include "engine/ScriptText.h"

#include "tests/engine/QtPrinters.h"
#include "tests/support/WriteBytes.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SplitCase {
    const char *name;
    QByteArray bytes;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. A failing case then shows its name instead of a dump of its bytes.
void PrintTo(const SplitCase &c, std::ostream *os) {
    *os << c.name;
}

QString s(const char *utf8) {
    return QString::fromUtf8(utf8);
}

class SplitTextLinesTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextLinesTable, givesTheLinesOfTheText) {
    const TextLines text = SplitTextLines(GetParam().bytes);
    EXPECT_TRUE(text.opened);
    EXPECT_EQ(text.lines, GetParam().expected);
}

// A literal is split after \x1a where a hex digit follows, since \x1ac would be read as one
// escape. CR LF is one line end but LF CR is two, so a\n\rb gives a, an empty line and b. One
// invalid sequence turns the whole text to Windows-1252, even the valid C3 A9 of an earlier line,
// but bytes behind Ctrl-Z have no say in that. The NUL case gives its length, because a plain char
// pointer would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextLinesTable,
    testing::Values(
        SplitCase{"empty", QByteArray(), {}}, SplitCase{"lastLineWithoutEnd", "a", {s("a")}},
        SplitCase{"crLf", "a\r\nb\r\n", {s("a"), s("b")}},
        SplitCase{"loneCrAndLf", "a\rb\nc", {s("a"), s("b"), s("c")}},
        SplitCase{"emptyLinesKept", "a\n\n\r\n\rb", {s("a"), s(""), s(""), s(""), s("b")}},
        SplitCase{"crBeforeCrLf", "a\r\r\nb", {s("a"), s(""), s("b")}},
        SplitCase{"lfCrIsTwoEnds", "a\n\rb", {s("a"), s(""), s("b")}},
        SplitCase{"ctrlZEndsTheText",
                  "a\nb\x1a"
                  "c\nd",
                  {s("a"), s("b")}},
        SplitCase{"ctrlZFirst",
                  "\x1a"
                  "abc",
                  {}},
        SplitCase{"ctrlZAfterLineEnd", "a\n\x1a", {s("a")}},
        SplitCase{"utf8", "caf\xc3\xa9 \xe2\x82\xac", {s("café €")}},
        SplitCase{"utf8ByteOrderMarkDropped", "\xef\xbb\xbfTitle: x", {s("Title: x")}},
        SplitCase{"windows1252", "caf\xe9 \x80 \x96", {s("café € –")}},
        SplitCase{"invalidUtf8MakesTheWholeFile1252", "\xc3\xa9\n\xe9", {s("Ã©"), s("é")}},
        SplitCase{"utf8CutOffAtTheEndIs1252", "a\xc3", {s("aÃ")}},
        SplitCase{"bytesAfterCtrlZDoNotCount", "\xc3\xa9\x1a\xff", {s("é")}},
        SplitCase{"nulKept", QByteArray("a\0b", 3), {QString::fromLatin1("a\0b", 3)}}));

class ReadTextLinesFiles : public testing::Test {
protected:
    // Returns the path of the written file, so that a call can stand directly as the argument of
    // ReadTextLines.
    QString write(const QString &name, const QByteArray &bytes) {
        return testsupport::writeBytes(dir.filePath(name), bytes);
    }
    QTemporaryDir dir;
};

TEST_F(ReadTextLinesFiles, readsAFile) {
    const TextLines text = ReadTextLines(write(QStringLiteral("Installer.cfg"), "a\r\nb"));
    EXPECT_TRUE(text.opened);
    EXPECT_EQ(text.lines, (QStringList{s("a"), s("b")}));
}

TEST_F(ReadTextLinesFiles, anEmptyFileOpensWithoutLines) {
    const TextLines text = ReadTextLines(write(QStringLiteral("empty.cfg"), QByteArray()));
    EXPECT_TRUE(text.opened);
    EXPECT_TRUE(text.lines.isEmpty());
}

TEST_F(ReadTextLinesFiles, aFolderOrAMissingFileIsNotOpened) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Installer.cfg")));
    for (const QString &name : {QStringLiteral("Installer.cfg"), QStringLiteral("missing.cfg")}) {
        const TextLines text = ReadTextLines(dir.filePath(name));
        EXPECT_FALSE(text.opened) << name.toStdString();
        EXPECT_TRUE(text.lines.isEmpty());
    }
}

TEST_F(ReadTextLinesFiles, aPipeIsNotOpenedAndDoesNotBlock) {
    const QString path = dir.filePath(QStringLiteral("pipe.cfg"));
    // Opening a pipe for reading normally waits for a writer. There is none here, so a plain open
    // would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(ReadTextLines(path).opened);
}

TEST_F(ReadTextLinesFiles, anUnreadableFileIsNotOpened) {
    // Root may read a file whatever its permission bits say, so the check below would fail for
    // that user.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const QString path = write(QStringLiteral("locked.cfg"), "a");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_FALSE(ReadTextLines(path).opened);
}

TEST_F(ReadTextLinesFiles, aFileOfManyMegabytesWithAOneMegabyteLineIsReadWhole) {
    // Eight lines of 1048576 bytes with alternating line ends and a last line without one give
    // nine lines.
    const QByteArray longLine(1 << 20, 'x');
    QByteArray bytes;
    bytes.reserve(9 << 20);
    for (int i = 0; i < 8; ++i)
        bytes += longLine + (i % 2 ? "\r\n" : "\n");
    bytes += "CopyFile: last";
    const TextLines text = ReadTextLines(write(QStringLiteral("big.cfg"), bytes));
    ASSERT_TRUE(text.opened);
    ASSERT_EQ(text.lines.size(), 9);
    // Item 3 was ended by CR LF, so a CR left on the line would show here.
    EXPECT_EQ(text.lines.at(3), QString::fromLatin1(longLine));
    EXPECT_EQ(text.lines.last(), s("CopyFile: last"));
}

} // namespace
