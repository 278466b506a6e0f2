/*
 * Looks up paths in a real temporary folder and checks that names written with backslashes or in
 * other letter case come back as the disk spells them, and names that are not there as they were
 * written. layOut fills the folder, a table of cases compares the path found and the choices
 * reported, and FolderOpenings watches through inotify which folders a lookup opens. The layout
 * needs a file system that tells names apart by case.
 */
#include "platform/core/PcPath.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/TempInstallerFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

using platform::lookUpPcPath;

namespace {

// A folder carried over from Windows: names in mixed case, one name in three
// case variants (which Windows could not have held, but a Linux disk can).
void layOut(const testsupport::TempInstallerFolder &folder) {
    // Dup holds two folders that differ only in case, so a path through "Dup/Data" shows that an
    // exact name is taken without reporting a choice.
    for (const char *file : {"Texts/Done.txt", "SOURCE/Demo.TAP", "Mixed/readme", "Mixed/README",
                             "Mixed/ReadMe", "Sub/Inner/file.bin", "Dup/Data/a", "Dup/DATA/b"})
        folder.writeFile(QString::fromLatin1(file), "x");
}

struct LookUpCase {
    const char *name;
    const char *written;
    const char *found;
    // In the order the lookup reports them, capitals before small letters: README, ReadMe, readme.
    const char *variants; // of the one name met in several case variants, comma-separated
};

// GoogleTest finds this function through the type's namespace and prints the name of the case in
// place of the raw bytes of the struct.
void PrintTo(const LookUpCase &c, std::ostream *os) {
    *os << c.name;
}

class PcPathLookUpTable : public testing::TestWithParam<LookUpCase> {};

TEST_P(PcPathLookUpTable, findsTheNameAsTheOriginalPlatformDoes) {
    const LookUpCase &c = GetParam();
    testsupport::TempInstallerFolder folder;
    layOut(folder);
    // The two parts are joined with no separator between them, so the folder's path has to end
    // with one.
    const platform::PcPathLookup found =
        lookUpPcPath(folder.path() + QString::fromLatin1(c.written));
    EXPECT_EQ(found.path, folder.path() + QString::fromLatin1(c.found));
    // Skipping empty parts gives an empty list for a row without variants. A plain split would
    // give one empty entry and send the row into the wrong branch.
    const QStringList variants = QString::fromLatin1(c.variants).split(u',', Qt::SkipEmptyParts);
    if (variants.isEmpty()) {
        EXPECT_TRUE(found.choices.empty());
    } else {
        // An assertion that ends the test, because the next lines read choices[0].
        ASSERT_EQ(found.choices.size(), 1u);
        EXPECT_EQ(found.choices[0].variants, variants);
        EXPECT_EQ(found.choices[0].folder, folder.filePath(QStringLiteral("Mixed")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcPathLookUpTable,
    testing::Values(
        LookUpCase{"backslashesAreSeparators", "Texts\\Done.txt", "Texts/Done.txt", ""},
        LookUpCase{"everyNameInOtherCase", "texts\\done.TXT", "Texts/Done.txt", ""},
        LookUpCase{"folderAndFileInOtherCase", "source/demo.tap", "SOURCE/Demo.TAP", ""},
        LookUpCase{"deepPath", "SUB\\inner/FILE.BIN", "Sub/Inner/file.bin", ""},
        LookUpCase{"exactSpellingWins", "Mixed/ReadMe", "Mixed/ReadMe", ""},
        LookUpCase{"exactFolderWinsOnTheWay", "Dup/Data/new.txt", "Dup/Data/new.txt", ""},
        LookUpCase{"severalVariants_theFirstSorted", "Mixed/rEADME", "Mixed/README",
                   "README,ReadMe,readme"},
        LookUpCase{"newFileKeepsItsSpelling", "sub/inner/New.TXT", "Sub/Inner/New.TXT", ""},
        LookUpCase{"restAfterAMissingNameAsWritten", "sub/Missing/inner/x", "Sub/Missing/inner/x",
                   ""},
        LookUpCase{"nothingThere", "Nothing/At/All", "Nothing/At/All", ""},
        LookUpCase{"finalSeparatorKept", "texts\\", "Texts/", ""},
        LookUpCase{"dotsPassThrough", "./texts/../TEXTS/done.txt", "./Texts/../Texts/Done.txt",
                   ""}));

TEST(PcPath, toPcPath_turnsBackslashesIntoSlashes) {
    EXPECT_EQ(platform::toPcPath(QStringLiteral("C:\\a\\b/c")), QStringLiteral("C:/a/b/c"));
}

TEST(PcPath, relativePath_isLookedUpFromTheCurrentFolder) {
    testsupport::TempInstallerFolder folder;
    layOut(folder);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The result stays relative: the names are corrected, but the current folder is not put in
    // front.
    const QString found = lookUpPcPath(QStringLiteral("texts\\DONE.txt")).path;
    const QString missing = lookUpPcPath(QStringLiteral("splash.JPG")).path;
    // The current folder belongs to the whole process, and the temporary one goes away with this
    // test, so it is put back before the checks.
    QDir::setCurrent(before);
    EXPECT_EQ(found, QStringLiteral("Texts/Done.txt"));
    EXPECT_EQ(missing, QStringLiteral("splash.JPG"));
    EXPECT_EQ(lookUpPcPath(QString()).path, QString());
}

// Counts the openings of folders (each listing opens its folder once; a test
// for a name does not open it).
class FolderOpenings {
public:
    // Without IN_NONBLOCK the read in opened() would wait for an event, and the check that nothing
    // was opened would hang.
    FolderOpenings() : m_fd(inotify_init1(IN_NONBLOCK)) {}
    ~FolderOpenings() { close(m_fd); }
    bool watch(const QString &folder) {
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
        // Events carry only the number of their watch, so the folder's name is kept under it.
        m_names[wd] = QFileInfo(folder).fileName();
        return wd >= 0;
    }
    // The folders opened since the last call, by name, in order.
    QStringList opened() {
        QStringList names;
        // The events are read in place as structs, so the buffer needs their alignment. One read
        // can bring several of them.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len == 0) // the folder itself, not an entry in it
                    names << m_names[event->wd];
                // Records differ in length: len counts the bytes of the name, with its padding,
                // that follow the fixed part.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
    std::map<int, QString> m_names;
};

TEST(PcPath, lookUp_listsNoFolderForAnExactPath_andEachFolderOnceOtherwise) {
    testsupport::TempInstallerFolder folder;
    layOut(folder);
    // Made after layOut, so that the openings from writing the files are not seen.
    FolderOpenings openings;
    for (const char *sub : {"", "Sub", "Sub/Inner", "Mixed"})
        ASSERT_TRUE(openings.watch(folder.filePath(QString::fromLatin1(sub))));

    EXPECT_EQ(lookUpPcPath(folder.filePath(QStringLiteral("Sub\\Inner\\file.bin"))).path,
              folder.filePath(QStringLiteral("Sub/Inner/file.bin")));
    // opened() also empties the queue, so that each check sees only the lookup just before it.
    EXPECT_EQ(openings.opened(), QStringList());

    // A name that is not there: its folder is listed for a case variant, once.
    EXPECT_EQ(lookUpPcPath(folder.filePath(QStringLiteral("Sub/Inner/new.bin"))).path,
              folder.filePath(QStringLiteral("Sub/Inner/new.bin")));
    EXPECT_EQ(openings.opened(), QStringList{QStringLiteral("Inner")});

    EXPECT_EQ(lookUpPcPath(folder.filePath(QStringLiteral("sub/inner/FILE.bin"))).path,
              folder.filePath(QStringLiteral("Sub/Inner/file.bin")));
    // The temporary folder's own name, taken from the same path as in watch(), so that both agree.
    const QString top = QFileInfo(folder.filePath(QString())).fileName();
    // All three names are written in other case, so each level is listed in turn from the top:
    // "sub" in the temporary folder, "inner" in Sub, "FILE.bin" in Inner.
    EXPECT_EQ(openings.opened(),
              (QStringList{top, QStringLiteral("Sub"), QStringLiteral("Inner")}));

    lookUpPcPath(folder.filePath(QStringLiteral("Mixed/rEADME")));
    // One listing of Mixed is enough to find all three variants.
    EXPECT_EQ(openings.opened(), QStringList{QStringLiteral("Mixed")});
}

} // namespace
