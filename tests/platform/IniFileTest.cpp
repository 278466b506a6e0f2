/*
 * Writes INI files as raw bytes, reads and changes them through IniFile, and compares the saved
 * file byte for byte. An IniFile takes its content from the path, collects writes in memory and
 * touches the disk in save, so the tests often open a second object to see what was really stored.
 * They cover name matching, quoting, number parsing, line ends and the two encodings, UTF-8 and
 * Windows-1252. The last ones cover files and targets that cannot be used, where save must throw
 * IniWriteError and leave what is there alone.
 */
#include "platform/ini/IniFile.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

using platform::IniFile;
using platform::IniWriteError;

namespace {

// Each test gets an empty temporary folder, so the file does not exist until a test writes or
// saves it.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("Pellwick.ini")) const {
        return dir.path() + QLatin1Char('/') + name;
    }
    void write(const QByteArray &bytes,
               const QString &name = QStringLiteral("Pellwick.ini")) const {
        testsupport::writeBytes(path(name), bytes);
    }
    // An absent file reads as an empty array, so a comparison with non-empty bytes also proves
    // that the file is there.
    QByteArray read(const QString &name = QStringLiteral("Pellwick.ini")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs f, which must throw IniWriteError, and gives its message.
    template <typename F> QString writeError(F f) {
        try {
            f();
        } catch (const IniWriteError &e) {
            return QString::fromUtf8(e.what());
        }
        // The failure is recorded but the test runs on with an empty message, so the caller's
        // check for the path fails too.
        ADD_FAILURE() << "no IniWriteError";
        return {};
    }

    QTemporaryDir dir;
};

const QString S = QStringLiteral("S");

TEST_F(IniFileTest, missingFile_readsDefaults_andSaveCreatesIt) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString(S, QStringLiteral("k"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(ini.readInteger(S, QStringLiteral("n"), 42), 42);
    EXPECT_TRUE(ini.readBool(S, QStringLiteral("b"), true));
    // Reading defaults must not create the file; only save does.
    EXPECT_FALSE(QFile::exists(path()));

    ini.writeString(QStringLiteral("Intro"), QStringLiteral("Stored: "), QStringLiteral("now"));
    ini.writeInteger(QStringLiteral("Comms Settings"), QStringLiteral("Mode"), -1);
    // Intro is written to again after another section was begun. The key must join the first Intro
    // block, so sections and keys stand in the order in which they first appeared.
    ini.writeString(QStringLiteral("Intro"), QStringLiteral("Aim"), QStringLiteral("  1"));
    ini.writeBool(QStringLiteral("Application Settings"), QStringLiteral("NoConfigScreens"), false);
    ini.save();
    // A value with blanks at its ends is quoted, so that it reads back whole.
    EXPECT_EQ(read(), QByteArray("[Intro]\r\nStored: =now\r\nAim=\"  1\"\r\n\r\n"
                                 "[Comms Settings]\r\nMode=-1\r\n\r\n"
                                 "[Application Settings]\r\nNoConfigScreens=0\r\n"));

    const IniFile back(path());
    EXPECT_EQ(back.readString(QStringLiteral("Intro"), QStringLiteral("Stored: "), {}),
              QStringLiteral("now"));
    EXPECT_EQ(back.readString(QStringLiteral("Intro"), QStringLiteral("Aim"), {}),
              QStringLiteral("  1"));
    EXPECT_EQ(back.readInteger(QStringLiteral("Comms Settings"), QStringLiteral("Mode"), 5), -1);
}

TEST_F(IniFileTest, write_keepsEveryOtherLineByteForByte) {
    // The sample mixes CR LF and LF, a key before any section, words behind a header, a line
    // without an equals sign and a last line without an end.
    const QByteArray before = "; settings \xc3\xa9t\xc3\xa9\r\n"
                              "stray=before any section\r\n"
                              "\r\n"
                              "[Comms Settings]  ; trailing words\r\n"
                              "  mode  =  7\r\n"
                              "garbage line without equals\r\n"
                              "Other = x=y \r\n"
                              "\r\n"
                              "; about the next section\r\n"
                              "[ftp settings]\n"
                              "Port=  21\n"
                              "\tUsername\t=anonymous\r\n"
                              "\r\n"
                              "[Last]\r\n"
                              "k=v";
    write(before);
    IniFile ini(path());
    // Only the 7 is replaced; the key's spelling and the blanks on both sides of the equals sign
    // stay.
    ini.writeInteger(QStringLiteral("Comms Settings"), QStringLiteral("Mode"), 2);
    // The new key lands right behind Other, ahead of the blank line and the comment that
    // introduces the next section.
    ini.writeString(QStringLiteral("Comms Settings"), QStringLiteral("Added"), QStringLiteral("a"));
    // Section and key differ from the file in case only, so the existing line is changed. It keeps
    // its own spelling and its LF.
    ini.writeString(QStringLiteral("FTP Settings"), QStringLiteral("PORT"), QStringLiteral("2121"));
    // The line k=v has no end, so it must get one first, or k2 would run on in the same line.
    ini.writeString(QStringLiteral("Last"), QStringLiteral("k2"), QStringLiteral("v2"));
    // A new section goes to the end of the file, with a blank line before it.
    ini.writeString(QStringLiteral("New One"), QStringLiteral("x"), QStringLiteral("\u00e9"));
    ini.save();
    EXPECT_EQ(read(), QByteArray("; settings \xc3\xa9t\xc3\xa9\r\n"
                                 "stray=before any section\r\n"
                                 "\r\n"
                                 "[Comms Settings]  ; trailing words\r\n"
                                 "  mode  =  2\r\n"
                                 "garbage line without equals\r\n"
                                 "Other = x=y \r\n"
                                 "Added=a\r\n"
                                 "\r\n"
                                 "; about the next section\r\n"
                                 "[ftp settings]\n"
                                 "Port=  2121\n"
                                 "\tUsername\t=anonymous\r\n"
                                 "\r\n"
                                 "[Last]\r\n"
                                 "k=v\r\n"
                                 "k2=v2\r\n"
                                 "\r\n"
                                 "[New One]\r\n"
                                 "x=\xc3\xa9\r\n"));
}

TEST_F(IniFileTest, namesMatchWithoutCaseOrBlanks) {
    write("[ FTP SETTINGS ]\nserver name= My Toppy \nidtype=1\nEmpty=\n"
          "IDType=0\n[ftp settings]\nLater=second section\n");
    const IniFile ini(path());
    const QString ftp = QStringLiteral("FTP Settings");
    EXPECT_EQ(ini.readString(ftp, QStringLiteral("Server Name"), {}), QStringLiteral("My Toppy"));
    EXPECT_EQ(ini.readInteger(ftp, QStringLiteral("IDType"), 0), 1); // the first of two
    // A key with nothing behind the equals sign is present with an empty value, so the default is
    // not used.
    EXPECT_EQ(ini.readString(ftp, QStringLiteral("empty"), QStringLiteral("dflt")), QString());
    // Only the first of two equal sections counts.
    EXPECT_EQ(ini.readString(ftp, QStringLiteral("Later"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(
        ini.readString(QStringLiteral("Missing"), QStringLiteral("IDType"), QStringLiteral("d")),
        QStringLiteral("d"));
}

TEST_F(IniFileTest, byteOrderMarkAndLoneCarriageReturns_areKept) {
    // The byte order mark stands directly before the header and must not hide it, and the lone CR
    // has to end a line for k to be found.
    write("\xEF\xBB\xBF[S]\rk=v\r");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(S, QStringLiteral("k"), {}), QStringLiteral("v"));
    ini.writeString(S, QStringLiteral("k2"), QStringLiteral("w"));
    ini.save();
    EXPECT_EQ(read(), QByteArray("\xEF\xBB\xBF[S]\rk=v\rk2=w\r\n"));
}

// Added lines end as the file's own lines do, in CR LF or LF; a lone CR is
// never taken up, and a file without line ends gets CR LF.
TEST_F(IniFileTest, addedLines_takeTheFilesLineEnd_neverALoneCr) {
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    // In the fourth case the file has CR LF first and LF later, and the added line gets CR LF
    // although the line just before it ends in LF. In the last two the unended line is closed
    // before the new one is added.
    const Case cases[] = {
        {"[S]\nk=v\n", "[S]\nk=v\nk2=w\n"},   {"[S]\r\nk=v\r\n", "[S]\r\nk=v\r\nk2=w\r\n"},
        {"[S]\rk=v\n", "[S]\rk=v\nk2=w\n"},   {"\r\r[S]\r\nk=v\n", "\r\r[S]\r\nk=v\nk2=w\r\n"},
        {"[S]\rk=v", "[S]\rk=v\r\nk2=w\r\n"}, {"[S]", "[S]\r\nk2=w\r\n"},
    };
    for (const Case &c : cases) {
        write(c.before);
        IniFile ini(path());
        ini.writeString(S, QStringLiteral("k2"), QStringLiteral("w"));
        ini.save();
        EXPECT_EQ(read(), c.after) << c.before.toStdString();
    }
}

// Values as the profile functions read them: blanks around them dropped, then
// one pair of matching enclosing quotes removed.
TEST_F(IniFileTest, values_loseTheirBlanksAndOnePairOfMatchingQuotes) {
    struct Case {
        const char *stored; // the text after '='
        const char *read;
    };
    // Blanks go first and quotes second, so blanks inside the quotes survive. Only one pair is
    // removed: a doubly quoted 2121 keeps its inner quotes. Quotes that differ, or a single quote
    // character on its own, are no pair and stay.
    const Case cases[] = {
        {" 2121", "2121"},    {"\t2121 \t", "2121"},
        {"\"2121\"", "2121"}, {" '2121' ", "2121"},
        {"\" 21 \"", " 21 "}, {"\"\"2121\"\"", "\"2121\""},
        {"'it''s'", "it''s"}, {"\"2121'", "\"2121'"},
        {"'2121", "'2121"},   {"\"", "\""},
        {"\"\"", ""},         {"a \"b\" c", "a \"b\" c"},
        {"   ", ""},          {"\xc2\xa0x", "\xc2\xa0x"}, // a no-break space is no blank
    };
    // All cases share one file under the keys k0, k1 and so on, so that the index leads back to
    // the case.
    QByteArray file = "[S]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].stored + "\r\n";
    file += "Mode = \"2\"\r\n";
    write(file);
    const IniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.readString(S, QStringLiteral("k%1").arg(i), {}),
                  QString::fromUtf8(cases[i].read))
            << "stored \"" << cases[i].stored << '"';
    // Numbers lose their quotes the same way, so a quoted 2 is read as 2 and not as the default.
    EXPECT_EQ(ini.readInteger(S, QStringLiteral("Mode"), 0), 2);
}

// A write keeps the line of a value that did not change, keeps the blanks
// after '=' and the quotes of the old value, and quotes a value that would
// not read back otherwise.
TEST_F(IniFileTest, write_keepsTheHandEditedFormAndEveryValueReadsBack) {
    struct Case {
        const char *line;
        const char *value;
        const char *written;
    };
    // Writing 2121 over 2121 leaves even the trailing blank, while writing 21 drops it. A value in
    // matching quotes gets a second pair, since reading removes one; a value with unequal quotes
    // needs none. Old quotes stay in use: 'bob' becomes 'alice', and 'x' goes inside the double
    // quotes that held bob.
    const Case cases[] = {
        {"Port = 2121 ", "2121", "Port = 2121 "},
        {"Port = \"2121\"", "2121", "Port = \"2121\""},
        {"Port = 2121", "21", "Port = 21"},
        {"Username = 'bob'", "alice", "Username = 'alice'"},
        {"Username=bob", " al ", "Username=\" al \""},
        {"Username=bob", "\"x\"", "Username=\"\"x\"\""},
        {"Username=bob", "'x\"", "Username='x\""},
        {"Username=\"bob\"", "'x'", "Username=\"'x'\""},
        {"Username=bob", "", "Username="},
    };
    for (const Case &c : cases) {
        // The comment line behind the value shows that the write does not reach past its own line.
        write(QByteArray("[S]\r\n") + c.line + "\r\n; end\r\n");
        // The key is what stands before the first equals sign, without blanks: "Port = 2121 "
        // gives Port.
        const QString key = QString::fromLatin1(c.line).section(u'=', 0, 0).trimmed();
        IniFile ini(path());
        ini.writeString(S, key, QString::fromUtf8(c.value));
        ini.save();
        EXPECT_EQ(read(), QByteArray("[S]\r\n") + c.written + "\r\n; end\r\n") << c.line;
        EXPECT_EQ(IniFile(path()).readString(S, key, {}), QString::fromUtf8(c.value)) << c.line;
    }
}

TEST_F(IniFileTest, readInteger_takesWholeNumbersOnly) {
    struct Case {
        const char *text;
        int expected;
    };
    // The range is that of a 32-bit int: 2147483647 is taken, 2147483648 gives the default.
    // Leading zeros do not mean octal, and a sign goes before 0x, never after it. The lowest value
    // is written as a difference because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"7", 7},
        {"-3", -3},
        {" 12 ", 12},
        {"+5", 5},
        {"007", 7},
        {"0x1F", 31},
        {"0X10", 16},
        {"-0x10", -16},
        {"0x7fffffff", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0000000000000000001", 1},
        {"abc", 99},
        {"", 99},
        {"12abc", 99},
        {"0x", 99},
        {"0xG1", 99},
        {"1.5", 99},
        {"2147483648", 99},
        {"99999999999999999999999", 99},
        {"--1", 99},
        {"0x-5", 99},
        {"1 2", 99},
        {"\xd9\xa3", 99}, // an Arabic-Indic digit
    };
    QByteArray file = "[S]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    write(file);
    const IniFile ini(path());
    // No text in the table stands for 99, so getting 99 means that the default was used.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.readInteger(S, QStringLiteral("k%1").arg(i), 99), cases[i].expected)
            << "value \"" << cases[i].text << '"';
    EXPECT_EQ(ini.readInteger(S, QStringLiteral("absent"), 99), 99);
}

TEST_F(IniFileTest, readBool_anyIntegerButZeroIsTrue) {
    write("[S]\nzero=0\none=1\ntwo=2\nminus=-1\ntext=yes\n");
    const IniFile ini(path());
    EXPECT_FALSE(ini.readBool(S, QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.readBool(S, QStringLiteral("one"), false));
    EXPECT_TRUE(ini.readBool(S, QStringLiteral("two"), false));
    EXPECT_TRUE(ini.readBool(S, QStringLiteral("minus"), false));
    // The text "yes" is no integer, so the default decides; asking with both defaults tells this
    // apart from a fixed answer.
    EXPECT_FALSE(ini.readBool(S, QStringLiteral("text"), false));
    EXPECT_TRUE(ini.readBool(S, QStringLiteral("text"), true));
}

TEST_F(IniFileTest, valueWithALineBreak_isRefusedAndChangesNothing) {
    write("[S]\nUser=anonymous\n");
    IniFile ini(path());
    // Stored as it is, the first value would add a section and a setting of its own to the file. A
    // lone CR counts as a line break too, as it ends lines on reading.
    for (const char *value : {"evil\n[Application Settings]\nNoConfigScreens=1", "a\rb", "\n"}) {
        const QString message = writeError(
            [&] { ini.writeString(S, QStringLiteral("User"), QString::fromLatin1(value)); });
        EXPECT_TRUE(message.contains(path())) << message.toStdString();
    }
    // Saving after the refusals shows that no part of a refused value stayed in memory.
    ini.save();
    EXPECT_EQ(read(), QByteArray("[S]\nUser=anonymous\n"));
}

TEST_F(IniFileTest, namesThatCannotBeStored_areRefused) {
    IniFile ini(path());
    // These names would not read back as keys: "a=b" would split at its equals sign, "[x]" would
    // look like a header and ";c" like a comment. The error is std::invalid_argument, as the name
    // is at fault and not the file.
    for (const char *key : {"a=b", "", "  ", "[x]", ";c", "a\nb"})
        EXPECT_THROW(ini.writeString(S, QString::fromLatin1(key), QStringLiteral("v")),
                     std::invalid_argument)
            << key;
    // A closing bracket would end the header early, and a line break would split it in two.
    for (const char *section : {"a]b", "a\nb"})
        EXPECT_THROW(
            ini.writeString(QString::fromLatin1(section), QStringLiteral("k"), QStringLiteral("v")),
            std::invalid_argument)
            << section;
}

TEST_F(IniFileTest, windows1252File_isReadAsSuch_andStaysSoForAsciiWrites) {
    const QByteArray before = "; caf\xe9 \x80\n[S]\nName=Jos\xe9\n";
    write(before);
    {
        IniFile ini(path());
        EXPECT_EQ(ini.readString(S, QStringLiteral("Name"), {}), QStringLiteral("Jos\u00e9"));
        // ASCII has the same bytes in both encodings, so the line can be added without converting
        // the others.
        ini.writeString(S, QStringLiteral("Port"), QStringLiteral("21"));
        ini.save();
        EXPECT_EQ(read(), before + "Port=21\n");
    }
    // A character outside ASCII makes the whole file UTF-8, its text kept.
    IniFile ini(path());
    ini.writeString(S, QStringLiteral("Name"), QStringLiteral("Ren\u00e9e"));
    ini.save();
    // Even the comment line, which no write touched, is converted: 80 becomes E2 82 AC. Left
    // alone, it would make the file invalid as UTF-8 again.
    EXPECT_EQ(read(), QByteArray("; caf\xc3\xa9 \xe2\x82\xac\n[S]\nName=Ren\xc3\xa9"
                                 "e\nPort=21\n"));
    EXPECT_EQ(IniFile(path()).readString(S, QStringLiteral("Name"), {}),
              QStringLiteral("Ren\u00e9e"));
}

// Lines the object wrote hold UTF-8 in a file read as Windows-1252: each line
// is read in its own encoding, in the same object and in the file it saves.
TEST_F(IniFileTest, windows1252File_linesWrittenInto_readBackAsWritten) {
    // The literal is split before "e=1" because a hex escape takes in every hex digit that
    // follows, and the e would become part of it.
    const QByteArray before = "[S]\r\nUsername=M\xfcller\r\nGr\xf6\xdf"
                              "e=1\r\n";
    const QString user = QStringLiteral("Username");
    const QString size = QStringLiteral("Gr\u00f6\u00dfe");
    const QString height = QStringLiteral("H\u00f6he");
    // The cases replace a value, write twice to a key whose name is not ASCII, and write twice to
    // such a key that was not there before. The second write must find the line that the first
    // left in UTF-8; matched as Windows-1252, the name would differ and a second line would be
    // added.
    const struct {
        const char *name;
        std::vector<std::pair<QString, QString>> writes;
        QString key;
        QString value;
        QString username; // what the user name then reads
        QByteArray after;
    } cases[] = {
        {"value rewritten",
         {{user, QStringLiteral("J\u00fcrgen")}},
         user,
         QStringLiteral("J\u00fcrgen"),
         QStringLiteral("J\u00fcrgen"),
         "[S]\r\nUsername=J\xc3\xbcrgen\r\nGr\xc3\xb6\xc3\x9f"
         "e=1\r\n"},
        {"key written twice",
         {{size, QStringLiteral("2")}, {size, QStringLiteral("3")}},
         size,
         QStringLiteral("3"),
         QStringLiteral("M\u00fcller"),
         "[S]\r\nUsername=M\xc3\xbcller\r\nGr\xc3\xb6\xc3\x9f"
         "e=3\r\n"},
        {"added key written twice",
         {{height, QStringLiteral("1")}, {height, QStringLiteral("2")}},
         height,
         QStringLiteral("2"),
         QStringLiteral("M\u00fcller"),
         "[S]\r\nUsername=M\xc3\xbcller\r\nGr\xc3\xb6\xc3\x9f"
         "e=1\r\nH\xc3\xb6he=2\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(before);
        IniFile ini(path());
        for (const auto &[key, value] : c.writes)
            ini.writeString(S, key, value);
        // Read before saving, while lines of both encodings may stand side by side in memory; the
        // same checks are repeated below on the saved file.
        EXPECT_EQ(ini.readString(S, c.key, {}).toStdString(), c.value.toStdString());
        EXPECT_EQ(ini.readString(S, user, {}).toStdString(), c.username.toStdString());
        ini.save();
        EXPECT_EQ(read().toStdString(), c.after.toStdString());
        const IniFile again(path());
        EXPECT_EQ(again.readString(S, c.key, {}).toStdString(), c.value.toStdString());
        EXPECT_EQ(again.readString(S, user, {}).toStdString(), c.username.toStdString());
    }
}

TEST_F(IniFileTest, binaryFile_isReadWithoutHarm_andKeptBeforeTheNewSection) {
    const QByteArray garbage = testsupport::randomBytes(256 * 1024, 6);
    write(garbage);
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("FTP Settings"), QStringLiteral("Port"),
                             QStringLiteral("21")),
              QStringLiteral("21"));
    ini.writeString(QStringLiteral("FTP Settings"), QStringLiteral("Port"), QStringLiteral("2121"));
    ini.save();
    const QByteArray after = read();
    // The added text is ASCII, so not one of the random bytes may be converted.
    EXPECT_TRUE(after.startsWith(garbage));
    // The random bytes decide which line end the file is taken to use, so either form is right.
    EXPECT_TRUE(after.endsWith("[FTP Settings]\r\nPort=2121\r\n") ||
                after.endsWith("[FTP Settings]\nPort=2121\n"));
    EXPECT_EQ(
        IniFile(path()).readString(QStringLiteral("FTP Settings"), QStringLiteral("Port"), {}),
        QStringLiteral("2121"));
}

TEST_F(IniFileTest, fileTooLargeForSettings_readsEmpty_andIsNeverReplaced) {
    {
        // The block closes the file before IniFile reads it. The key at its start is real, so if
        // the file were read despite its size, k would give v and not the default.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[S]\nk=v\n");
        ASSERT_TRUE(f.resize(IniFile::MaxFileSize + 1)); // sparse
    }
    IniFile ini(path());
    EXPECT_EQ(ini.readString(S, QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    // The write itself is accepted; save is what refuses. The object holds none of the file's
    // content, so saving would put a single key in place of all of it.
    ini.writeString(S, QStringLiteral("k"), QStringLiteral("new"));
    const QString message = writeError([&] { ini.save(); });
    EXPECT_TRUE(message.contains(path())) << message.toStdString();
    EXPECT_EQ(QFileInfo(path()).size(), IniFile::MaxFileSize + 1);
}

TEST_F(IniFileTest, longLineBelowTheLimit_doesNotHideTheKeysAfterIt) {
    // With the 14 bytes around the long value, the file is 86 bytes below the limit.
    write("[S]\nlong=" + QByteArray(IniFile::MaxFileSize - 100, 'x') + "\nk=v\n");
    EXPECT_EQ(IniFile(path()).readString(S, QStringLiteral("k"), {}), QStringLiteral("v"));
}

TEST_F(IniFileTest, refusedWrite_throwsNamingTheFile) {
    write("not a folder", QStringLiteral("plain"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Pellwick.ini")));
    // In turn: the parent folder is missing, the parent is a plain file, and the target itself is
    // a folder.
    const QString targets[] = {path(QStringLiteral("missing/Pellwick.ini")),
                               path(QStringLiteral("plain/Pellwick.ini")), path()};
    for (const QString &target : targets) {
        IniFile ini(target);
        // Neither opening nor writing may throw on such a path, as writeError wraps save alone.
        ini.writeString(S, QStringLiteral("k"), QStringLiteral("v"));
        const QString message = writeError([&] { ini.save(); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to write to ") + target))
            << message.toStdString();
    }
    // A missing parent folder is not created along the way.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing"))));
    EXPECT_EQ(read(QStringLiteral("plain")), QByteArray("not a folder"));
}

// A write that fails half way (here the file size limit, as a full disk would)
// leaves the old file whole and no temporary file behind.
TEST_F(IniFileTest, writeFailingHalfWay_leavesTheOldFileWhole) {
    const QByteArray before = "[S]\nk=old\n";
    write(before);
    IniFile ini(path());
    // At 300 KiB the value is well over the 64 KiB limit set below, so the write breaks off with
    // part of the data out.
    ini.writeString(S, QStringLiteral("k"), QString(300 * 1024, QLatin1Char('n')));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that save can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. A process without privileges cannot raise a lowered hard
    // limit again, so the old state could not be restored.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = writeError([&] { ini.save(); });
    // Limit and signal handling belong to the whole process, so they are put back before any check
    // can end the test.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(message.contains(path())) << message.toStdString();
    EXPECT_EQ(read(), before);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pellwick.ini")});
}

} // namespace
