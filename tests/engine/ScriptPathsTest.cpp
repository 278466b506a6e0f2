/*
 * Tables of cases check how a script's path is completed, how a copy command's argument is cut
 * into source, destination and flags, and how those two give the file name and target folder. Each
 * table is a struct of inputs and expected results, run row by row through a parameterised test.
 * Path completion depends on which folders exist, so those tests build a fresh temporary folder as
 * the installer's; the two splitting steps are given strings alone. Two single tests add what the
 * tables leave out: a file where a folder is looked for, and paths of more than 100 characters.
 */
#include "engine/ScriptPaths.h"

#include "tests/engine/QtPrinters.h"
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString s(const char *utf8) {
    return QString::fromUtf8(utf8);
}

struct ResolveCase {
    const char *name;
    const char *path;
    bool isDestination;
    const char *folders;  // the folders beside the installer, as spelt on the disk
    const char *expected; // "@" stands for the installer's folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const ResolveCase &c, std::ostream *os) {
    *os << c.name;
}

// No blank may follow the comma: the parts are used untrimmed as folder names.
const char *const kBoth = "Source,Destination";

class ResolvePathTable : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePathTable, completesThePath) {
    const ResolveCase &c = GetParam();
    QTemporaryDir dir;
    // The slash at the end matters: "@Source/x.tap" becomes the folder's path, the slash and then
    // "Source/x.tap", with nothing added between.
    const QString appDir = dir.path() + u'/';
    // An empty list must give no round at all, hence SkipEmptyParts; an empty part would reach
    // mkdir and fail the row.
    for (const QString &folder : s(c.folders).split(u',', Qt::SkipEmptyParts))
        ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    const QString expected = s(c.expected).replace(u'@', appDir);
    EXPECT_EQ(ResolvePath(s(c.path), c.isDestination, appDir), expected);
}

// A path without a separator, once trimmed, counts as bare and goes into Source or Destination if
// that folder exists, else beside the installer. Even "#:x.tap" is bare, and blanks alone give
// just the folder. With a separator, a source stays as it is, while a destination starting with
// one gets "#:" in front. Tests are numbered by position, so a row put in the middle shifts the
// numbers used in test filters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathTable,
    testing::Values(
        ResolveCase{"bareSourceInSource", "x.tap", false, kBoth, "@Source/x.tap"},
        ResolveCase{"bareSourceWithoutSource", "x.tap", false, "", "@x.tap"},
        ResolveCase{"bareDestinationInDestination", " x.tap\t", true, kBoth, "@Destination/x.tap"},
        ResolveCase{"bareDestinationWithoutDestination", "x.tap", true, "", "@x.tap"},
        // The folders are found in any letter case; the completed path keeps the
        // script's spelling, which the file system look-up then finds.
        ResolveCase{"bareSourceInLowerCaseSource", "x.tap", false, "source", "@Source/x.tap"},
        ResolveCase{"bareDestinationInUpperCaseDestination", "x.tap", true, "DESTINATION",
                    "@Destination/x.tap"},
        ResolveCase{"bareNameWithWildcard", "*.tap", false, kBoth, "@Source/*.tap"},
        ResolveCase{"recorderDestinationGetsPrefix", "\\ProgramFiles", true, kBoth,
                    "#:\\ProgramFiles"},
        ResolveCase{"prefixedDestinationUnchanged", "#:\\ProgramFiles", true, kBoth,
                    "#:\\ProgramFiles"},
        ResolveCase{"driveLetterDestinationUnchanged", "C:\\Windows", true, kBoth, "C:\\Windows"},
        ResolveCase{"slashDestinationGoesToTheRecorder", "/tmp/x", true, "", "#:/tmp/x"},
        ResolveCase{"sourceWithFolderUnchanged", " \\ProgramFiles\\x.tap ", false, kBoth,
                    "\\ProgramFiles\\x.tap"},
        ResolveCase{"recorderSourceUnchanged", "#:\\a\\b.tap", false, kBoth, "#:\\a\\b.tap"},
        ResolveCase{"prefixWithoutSeparatorIsABareName", "#:x.tap", true, "", "@#:x.tap"},
        ResolveCase{"emptyIsABareName", "  ", true, kBoth, "@Destination/"}));

// An entry of the right name is not enough: with a plain file there, the result is the same as
// with no Source at all.
TEST(ResolvePath, aFileNamedSourceIsNoFolder) {
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath(QStringLiteral("Source")), {});
    EXPECT_EQ(ResolvePath(s("x.tap"), false, dir.path() + u'/'), dir.path() + s("/x.tap"));
}

// One argument and the four values expected from it; name serves only to label a failure.
struct ArgumentCase {
    const char *name;
    QString argument;
    QString source;
    QString destination;
    bool noOverwrite;
    bool hasWildcards;
};

void PrintTo(const ArgumentCase &c, std::ostream *os) {
    *os << c.name;
}

class SplitCopyArgumentTable : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SplitCopyArgumentTable, givesSourceDestinationAndFlags) {
    const ArgumentCase &c = GetParam();
    const CopyArguments parts = SplitCopyArgument(c.argument);
    EXPECT_EQ(parts.source, c.source);
    EXPECT_EQ(parts.destination, c.destination);
    EXPECT_EQ(parts.noOverwrite, c.noOverwrite);
    EXPECT_EQ(parts.hasWildcards, c.hasWildcards);
}

// Exactly as long as the limit of 100 characters that two rows below depend on.
const QString hundredX(100, u'x');

// The flag's cut starts one character before the colon, blank or not, so "\Pq:NoOverwrite" loses
// its q. It takes at most 100 characters: 13 for " :NoOverwrite" and 87 of the x, leaving 13 x.
// Wildcards are judged on what remains, so a "?" behind the flag doesn't count. Without " to " the
// source is empty and the destination starts at the fourth character: "abcdef" gives "def".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCopyArgumentTable,
    testing::Values(
        ArgumentCase{"plain", s("a.tap to \\ProgramFiles"), s("a.tap"), s("\\ProgramFiles"), false,
                     false},
        ArgumentCase{"noOverwrite", s("a.tap to \\P :NoOverwrite"), s("a.tap"), s("\\P"), true,
                     false},
        ArgumentCase{"noOverwriteWithoutSeparatorCutsALetter", s("a.tap to \\Pq:NoOverwrite"),
                     s("a.tap"), s("\\P"), true, false},
        ArgumentCase{"noOverwriteFirstIsNoFlag", s(":NoOverwrite a to b"), s(":NoOverwrite a"),
                     s("b"), false, false},
        ArgumentCase{"noOverwriteWrongCase", s("a to b :nooverwrite"), s("a"), s("b :nooverwrite"),
                     false, false},
        ArgumentCase{"flagRemovalStopsAfter100", s("a to b :NoOverwrite") + hundredX, s("a"),
                     s("b") + QString(13, u'x'), true, false},
        ArgumentCase{"destinationCutAt100", s("a to ") + hundredX + s("yz"), s("a"), hundredX,
                     false, false},
        ArgumentCase{"splitAtTheFirstTo", s("a to b to c"), s("a"), s("b to c"), false, false},
        ArgumentCase{"withoutToFromTheFourthCharacter", s("abcdef"), QString(), s("def"), false,
                     false},
        ArgumentCase{"toNeedsItsBlanks", s("a.tapto b"), QString(), s("apto b"), false, false},
        ArgumentCase{"toIsCaseSensitive", s("a TO b"), QString(), s("O b"), false, false},
        ArgumentCase{"wildcardSource", s("*.tap to \\ProgramFiles\\"), s("*.tap"),
                     s("\\ProgramFiles\\"), false, true},
        ArgumentCase{"wildcardDestinationOnly", s("a.tap to \\P?"), s("a.tap"), s("\\P?"), false,
                     true},
        ArgumentCase{"wildcardRemovedWithTheFlag", s("a to b :NoOverwrite?"), s("a"), s("b"), true,
                     false},
        ArgumentCase{"empty", QString(), QString(), QString(), false, false}));

// The expected completedDestination differs from destination only where that ends in a separator
// and so names a folder; the source's file name is then appended.
struct TargetCase {
    const char *name;
    QString source;
    QString destination;
    QString sourceName;
    QString completedDestination;
    QString destinationFolder;
};

void PrintTo(const TargetCase &c, std::ostream *os) {
    *os << c.name;
}

class SplitCopyTargetTable : public testing::TestWithParam<TargetCase> {};

TEST_P(SplitCopyTargetTable, givesTheCopysParts) {
    const TargetCase &c = GetParam();
    const CopyTarget target = SplitCopyTarget(c.source, c.destination);
    EXPECT_EQ(target.source, c.source);
    EXPECT_EQ(target.sourceName, c.sourceName);
    EXPECT_EQ(target.destination, c.completedDestination);
    EXPECT_EQ(target.destinationFolder, c.destinationFolder);
}

// Paths starting with "#:" split at the last backslash only, so "#:\dir/f.tap" yields the name
// "dir/f.tap"; others split at the last slash or backslash, whichever comes later. The folder is
// given without its closing separator, and is empty if there is none to split at.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCopyTargetTable,
    testing::Values(TargetCase{"intoARecorderFolder", s("/inst/Source/x.tap"),
                               s("#:\\ProgramFiles\\Auto Start\\"), s("x.tap"),
                               s("#:\\ProgramFiles\\Auto Start\\x.tap"),
                               s("#:\\ProgramFiles\\Auto Start")},
                    TargetCase{"recorderRootFolder", s("#:\\ProgramFiles\\x.tap"),
                               s("#:\\name.tap"), s("x.tap"), s("#:\\name.tap"), s("#:")},
                    TargetCase{"pcFolderWithSlash", s("/a/b.tap"), s("/c/d/"), s("b.tap"),
                               s("/c/d/b.tap"), s("/c/d")},
                    TargetCase{"pcSplitsAtBackslashToo", s("C:\\src/a\\b.tap"),
                               s("C:\\x\\y.tap"), s("b.tap"), s("C:\\x\\y.tap"),
                               s("C:\\x")},
                    TargetCase{"recorderSplitsAtBackslashOnly", s("#:\\dir/f.tap"), s("#:/a/b"),
                               s("dir/f.tap"), s("#:/a/b"), QString()},
                    TargetCase{"noSeparatorAtAll", s("#:x.tap"), s("#:y.tap"), s("#:x.tap"),
                               s("#:y.tap"), QString()},
                    TargetCase{"empty", QString(), QString(), QString(), QString(), QString()}));

// The folder has 112 characters, beyond the 100 at which SplitCopyArgument cuts a destination.
// Name, destination and folder must still come back whole.
TEST(SplitCopyTarget, keepsPartsThatHoldToAndLongPaths) {
    const QString folder = s("/home/go to/") + hundredX;
    const CopyTarget target = SplitCopyTarget(folder + s("/x.tap"), folder + u'/');
    EXPECT_EQ(target.sourceName, s("x.tap"));
    EXPECT_EQ(target.destination, folder + s("/x.tap"));
    EXPECT_EQ(target.destinationFolder, folder);
}

} // namespace
