#include "RecorderFixture.h"

namespace {
// The path rules need no recorder: a receiver without a library will do.
class ReceiverPaths : public ::testing::Test {
protected:
    ReceiverPaths() { tfdllex::SetLibraryFolder(QStringLiteral("/nonexistent")); }
    ~ReceiverPaths() override { tfdllex::UnloadTFDLL(); }
    TTopfieldReceiver receiver{nullptr};
};

QString s(const char *text) {
    return QString::fromLatin1(text);
}

struct Pair {
    const char *input;
    const char *expected;
};
} // namespace

TEST_F(ReceiverPaths, normalizePath_table) {
    const Pair cases[] = {
        {"#:\\ProgramFiles", "\\ProgramFiles"},
        {"#:\\ProgramFiles\\", "\\ProgramFiles\\"},
        {"ProgramFiles", "\\ProgramFiles"},
        {"#:ProgramFiles", "\\ProgramFiles"},
        {".\\ProgramFiles", "\\ProgramFiles"},
        {"\\a\\b\\..\\c", "\\a\\c"},
        {"\\a\\.\\.\\b", "\\a\\b"},
        {"\\\\a\\\\b", "\\a\\b"},
        {"\\a\\b\\..\\..\\..\\c", "\\c"},
        {"..", "\\"},
        {"#:\\", "\\"},
        {"#:", ""},
        {"", ""},
        {"#:/ProgramFiles", "\\/ProgramFiles"},
        {"C:\\x", "\\C:\\x"},
        {"\\a\\.", "\\a\\."},
        {"\\ProgramFiles\\*.tap", "\\ProgramFiles\\*.tap"},
    };
    for (const Pair &c : cases)
        EXPECT_EQ(receiver.NormalizePath(s(c.input)), s(c.expected)) << c.input;
}

TEST_F(ReceiverPaths, addDrivePrefixAndCurrentDirectory) {
    EXPECT_EQ(receiver.AddDrivePrefix(s("\\")), s("#:\\"));
    EXPECT_EQ(receiver.AddDrivePrefix(s("\\a")), s("#:\\a"));
    EXPECT_EQ(receiver.GetCurrentDir(), s("#:\\"));
}

TEST_F(ReceiverPaths, cuttingPaths_table) {
    struct Cut {
        const char *path, *dir, *name, *ext;
    };
    const Cut cases[] = {
        {"\\ProgramFiles\\*.tap", "\\ProgramFiles\\", "*.tap", ".tap"},
        {"\\ProgramFiles", "\\", "ProgramFiles", ""},
        {"\\", "\\", "", ""},
        {"dir.x\\abc", "dir.x\\", "abc", ""},
        {"abc.", "", "abc.", "."},
        {"a:b/c.d", "", "a:b/c.d", ".d"},
    };
    for (const Cut &c : cases) {
        EXPECT_EQ(receiver.PvrExtractFilePath(s(c.path)), s(c.dir)) << c.path;
        EXPECT_EQ(receiver.PvrExtractFileName(s(c.path)), s(c.name)) << c.path;
        EXPECT_EQ(receiver.PvrExtractFileExt(s(c.path)), s(c.ext)) << c.path;
    }
}

TEST(ReceiverMasks, matchFileMask_table) {
    struct Match {
        const char *name, *mask;
        bool expected;
    };
    const Match cases[] = {
        {"Game.tap", "*.tap", true},
        {"Game.TAP", "*.tap", false},
        {"readme", "*.*", true},
        {"a.b.c", "*.c", true},
        {"abc.txt", "abc", true},
        {"a", "*a", true},
        {"ings.ini", "*ings.ini", true},
        {"aba", "*a", false},
        {"aXbYb", "a*b", false},
        {"aba", "a*a", false}, // the run behind '*' is searched from the name's start
        {"bab", "b*b", false},
        {"abab", "a*ab", false},
        {"xaba", "x*a", false},
        {"xyzab", "x*ab", true},
        {"a", "a?", true},
        {"abc", "a??", true},
        {"abcd", "a??", false},
        {"ac", "a?c", false},
        {"ab.tap", "?.tap", false},
        {"x.tap", "*.t?p", true},
        {"", "*", true},
        {"abc", "", false},
        {"..", "*", true},
    };
    for (const Match &c : cases)
        EXPECT_EQ(MatchFileMask(s(c.name), s(c.mask)), c.expected) << c.name << " " << c.mask;
}

TEST_F(ReceiverPaths, directoryMask_table) {
    const Pair cases[] = {
        {"*.*", "*"},       {"*.???", "*"}, {"a*.??", "a*"},    {"abc.", "abc"},
        {"*.tap", "*.tap"}, {"abc", "abc"}, {"*.t?p", "*.t?p"},
    };
    for (const Pair &c : cases)
        EXPECT_EQ(receiver.DirectoryMask(s(c.input)), s(c.expected)) << c.input;
    // So 'a*.??' selects a directory named abc.defg but not a file of that name.
    EXPECT_TRUE(MatchFileMask(s("abc.defg"), receiver.DirectoryMask(s("a*.??"))));
    EXPECT_FALSE(MatchFileMask(s("abc.defg"), s("a*.??")));
}

TEST(ReceiverDates, packDosDateTime_rangeAndLayout) {
    EXPECT_EQ(PackDosDateTime(1979, 12, 31, 23, 59, 59), 0);
    EXPECT_EQ(PackDosDateTime(2108, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(PackDosDateTime(1980, 1, 1, 0, 0, 0), (1 << 21) | (1 << 16));
    EXPECT_EQ(PackDosDateTime(2024, 3, 15, 13, 45, 31),
              (44 << 25) | (3 << 21) | (15 << 16) | (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(uint32_t(PackDosDateTime(2107, 12, 31, 23, 59, 58)),
              (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
}
