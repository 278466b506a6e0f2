/*
 * Drives ReadSettings and WriteSettings of the main window against Pellwick.ini in the run's
 * folder, and compares the fields, the bytes of the file, the log and the errors thrown. Most
 * tests use a fixture whose run is over before the test body begins, so that nothing but the test
 * reads or writes the settings. They put a file in place, give the fields other values, read, and
 * often write and look at the file again. The last two tests let a whole run with a short script
 * do the reading and writing by itself.
 */
#include "engine/FtpDefaults.h"
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "platform/core/ErrorReport.h"
#include "platform/ini/IniFile.h"
#include "platform/protect/DataProtection.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::DataProtection;
using testsupport::InstallerRun;
using testsupport::ScopedHome;

namespace {

const QString IniName = QStringLiteral("Pellwick.ini");

// A window whose run has ended (there is no script), over an installer folder
// that is also the current folder; the settings are read and written by hand.
// Each test is a user of its own, with a key of its own.
class SettingsTest : public ::testing::Test {
protected:
    // An assertion that fails in here keeps the test body from running, so form is set whenever a
    // test uses it. The last check makes sure that the folder the tests write to is the current
    // folder; currentPath gives no slash at its end, hence the added one.
    void SetUp() override {
        form = &run.start();
        ASSERT_TRUE(run.waitFinished());
        ASSERT_EQ(QDir::currentPath() + QLatin1Char('/'), run.folder.path());
    }
    void writeIni(const QByteArray &bytes) const { run.folder.writeFile(IniName, bytes); }
    QByteArray readIni() const { return run.folder.readFile(IniName); }
    QString iniPath() const { return run.folder.filePath(IniName); }
    // Opens the file anew at every call, so it sees what was written last. The default text tells
    // a missing key from one with an empty value.
    QString stored(const QString &section, const QString &key) const {
        return platform::IniFile(iniPath()).readString(section, key, QStringLiteral("<absent>"));
    }
    // The file's lines with the two values that change from run to run masked.
    QStringList maskedLines() const {
        QString text = QString::fromUtf8(readIni());
        // The pattern stops before the CR, so the line end stays for the split below.
        text.replace(QRegularExpression(QStringLiteral("(?m)^Stored: =[^\\r\\n]+")),
                     QStringLiteral("Stored: =<now>"));
        // Only a sealed value is masked. A password written in clear would stay in the text and
        // make the comparison fail.
        text.replace(QRegularExpression(QStringLiteral("(?m)^Password=sealed:v1:[A-Za-z0-9+/=]+")),
                     QStringLiteral("Password=<sealed>"));
        // A line ended by LF alone would not be split off, so the comparison checks the line ends
        // as well.
        return text.split(QStringLiteral("\r\n"));
    }

    // Stands before run, so that the new home is in place before the run is built and goes away
    // after it.
    ScopedHome home;
    InstallerRun run;
    // Points to the window that run.start() returned; the fixture does not delete it.
    TMainForm *form = nullptr;
};

TEST_F(SettingsTest, noFile_keepsTheInitialValues_andTheWriteStoresAllThirteenKeys) {
    form->ReadSettings();
    // Reading alone must not create the file.
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    EXPECT_EQ(form->CommsSeln->itemIndex(), 0);
    EXPECT_EQ(form->ServerIDSeln->itemIndex(), 0);
    // The initial values are the defaults, after trimming.
    const QString defaults[][2] = {{form->IPA1->text(), QStringLiteral("192")},
                                   {form->IPA2->text(), QStringLiteral("168")},
                                   {form->IPA3->text(), QStringLiteral("1")},
                                   {form->IPA4->text(), QStringLiteral("77")},
                                   {form->port->text(), QStringLiteral("21")},
                                   {form->ServerName->text(), QStringLiteral("Toppy")},
                                   {form->UserName->text(), QStringLiteral("anonymous")},
                                   {form->Password->text(), DefaultFtpPassword()}};
    // The masked fields start with blanks in front, as in "  1" and " 77", so the texts are
    // compared trimmed.
    for (const auto &[control, expected] : defaults)
        EXPECT_EQ(control.trimmed(), expected);
    EXPECT_FALSE(form->state().NoConfigScreens);

    form->WriteSettings();
    // The thirteen keys are Aim, Stored, Mode, the nine of the FTP section and NoConfigScreens.
    // Values with blanks in front are written in quotes, because an unquoted value loses them when
    // it is read. The empty item at the end stands for the line end after the last key.
    EXPECT_EQ(maskedLines().join(QLatin1Char('\n')),
              (QStringList{QStringLiteral("[Intro]"),
                           QStringLiteral("Aim=This is ini file for Pellwick"),
                           QStringLiteral("Stored: =<now>"),
                           QString(),
                           QStringLiteral("[Comms Settings]"),
                           QStringLiteral("Mode=0"),
                           QString(),
                           QStringLiteral("[FTP Settings]"),
                           QStringLiteral("IP Field 1=192"),
                           QStringLiteral("IP Field 2=168"),
                           QStringLiteral("IP Field 3=\"  1\""),
                           QStringLiteral("IP Field 4=\" 77\""),
                           QStringLiteral("Server Name=Toppy"),
                           QStringLiteral("IDType=0"),
                           QStringLiteral("Port=\"  21\""),
                           QStringLiteral("Username=anonymous"),
                           QStringLiteral("Password=<sealed>"),
                           QString(),
                           QStringLiteral("[Application Settings]"),
                           QStringLiteral("NoConfigScreens=0"),
                           QString()}
                   .join(QLatin1Char('\n'))));
    // Searches the whole file, since the masked comparison above looks at the password's own line
    // only by its pattern.
    EXPECT_FALSE(readIni().contains(DefaultFtpPassword().toUtf8()));

    // Read back by another run, the blanks of the masked fields are kept.
    form->IPA3->clear();
    form->port->clear();
    form->Password->clear();
    form->ReadSettings();
    // For a missing key the field would get the default "1" without blanks, so the two blanks
    // prove that the text came from the file.
    EXPECT_EQ(form->IPA3->text(), QStringLiteral("  1"));
    EXPECT_EQ(form->port->text(), QStringLiteral("  21"));
    EXPECT_EQ(form->Password->text(), DefaultFtpPassword());
}

// A stored number is brought into the range of its group, and a later write stores the item that
// was really selected, not the number found in the file.
TEST_F(SettingsTest, storedItemNumbers_selectWithinTheRadioGroups) {
    struct Case {
        const char *mode;
        int commsItem;
        const char *idType;
        int serverItem;
    };
    // The highest items are 2 and 1, so Mode=7 selects 2 and IDType=5 selects 1. Numbers below
    // zero select nothing and give -1, as -3 does. Hexadecimal and blanks around the number are
    // accepted. Text that is no whole number, such as abc, x1, 1.0 or an empty value, counts as 0,
    // and so does 99999999999, which does not fit in 32 bits.
    const Case cases[] = {
        {"7", 2, "5", 1},  {"-3", -1, "-1", -1}, {"abc", 0, "x1", 0},          {"1", 1, "1", 1},
        {"0x2", 2, "", 0}, {" 2 ", 2, "0", 0},   {"99999999999", 0, "1.0", 0},
    };
    for (const Case &c : cases) {
        writeIni(QByteArray("[Comms Settings]\nMode=") + c.mode +
                 "\n[FTP Settings]\nIDType=" + c.idType + "\n");
        // Item 1 is set first so that an expected 0, 2 or -1 cannot be a leftover of the case
        // before.
        form->CommsSeln->setItemIndex(1);
        form->ServerIDSeln->setItemIndex(1);
        form->ReadSettings();
        EXPECT_EQ(form->CommsSeln->itemIndex(), c.commsItem) << "Mode=" << c.mode;
        EXPECT_EQ(form->ServerIDSeln->itemIndex(), c.serverItem) << "IDType=" << c.idType;
        form->WriteSettings();
        // After Mode=7 the file holds 2, and after Mode=-3 it holds -1.
        EXPECT_EQ(stored(QStringLiteral("Comms Settings"), QStringLiteral("Mode")),
                  QString::number(c.commsItem));
        EXPECT_EQ(stored(QStringLiteral("FTP Settings"), QStringLiteral("IDType")),
                  QString::number(c.serverItem));
    }
}

// Filling a field selects its item of ServerIDSeln; the stored IDType, read
// after the fields, decides.
TEST_F(SettingsTest, idType_isAppliedAfterTheFields) {
    struct Case {
        const char *ftpSection;
        int serverItem;
    };
    // A missing IDType counts as 0 and is applied like a stored one. With Server Name=box alone
    // the selection therefore ends on item 0, although the name was filled in.
    const Case cases[] = {
        {"IDType=1\n", 1},      {"Server Name=box\nIDType=0\n", 0}, {"Server Name=box\n", 0},
        {"IP Field 1=10\n", 0}, {"IP Field 1=10\nIDType=1\n", 1},
    };
    for (const Case &c : cases) {
        writeIni(QByteArray("[FTP Settings]\n") + c.ftpSection);
        form->ServerIDSeln->setItemIndex(-1);
        // These two texts differ from what any case reads, so ReadSettings really changes both
        // fields, and with them possibly the selection, before IDType is applied.
        form->IPA1->setText(QStringLiteral("1"));
        form->ServerName->setText(QStringLiteral("before"));
        form->ReadSettings();
        EXPECT_EQ(form->ServerIDSeln->itemIndex(), c.serverItem) << c.ftpSection;
    }
    // The fields of the last case took their defaults.
    EXPECT_EQ(form->IPA2->text(), QStringLiteral("168"));
    EXPECT_EQ(form->IPA3->text(), QStringLiteral("1"));
    EXPECT_EQ(form->IPA4->text(), QStringLiteral("77"));
    EXPECT_EQ(form->ServerName->text(), DefaultFtpHostName());
    EXPECT_EQ(form->port->text(), QStringLiteral("21"));
    EXPECT_EQ(form->UserName->text(), QStringLiteral("anonymous"));
}

TEST_F(SettingsTest, clearPassword_isTakenAsItStands_andSealedAtTheNextWrite) {
    // Blanks at the ends of a value stay only inside quotes.
    writeIni("[FTP Settings]\r\nPassword = \"  clear pw \"\r\n");
    form->ReadSettings();
    EXPECT_EQ(form->Password->text(), QStringLiteral("  clear pw "));
    form->WriteSettings();
    const QString sealed = stored(QStringLiteral("FTP Settings"), QStringLiteral("Password"));
    // The file held the password in clear; the write replaces it by the sealed form although the
    // password itself did not change.
    EXPECT_TRUE(DataProtection::isProtected(sealed)) << sealed.toStdString();
    // Searched without the outer blanks, so that a trimmed or quoted copy would be found too.
    EXPECT_FALSE(readIni().contains("clear pw"));

    // Cleared first, so that the text below has to come from unsealing the stored value, with its
    // outer blanks intact.
    form->Password->clear();
    form->ReadSettings();
    EXPECT_EQ(form->Password->text(), QStringLiteral("  clear pw "));
    // Neither the two reads nor the write may leave the password in the log.
    for (const QString &line : run.log())
        EXPECT_FALSE(line.contains(QStringLiteral("clear pw"))) << line.toStdString();
}

TEST_F(SettingsTest, passwordThatDoesNotOpen_countsAsAbsent) {
    QString theirs;
    {
        // The second home lasts for this block only, so theirs is sealed with another key than
        // mine, which is sealed after the test's own home is back in force.
        ScopedHome otherUser;
        theirs = DataProtection::protect(QStringLiteral("their password"));
    }
    const QString mine = DataProtection::protect(QStringLiteral("mine"));
    struct Case {
        QString stored;
        QString expected;
    };
    // A value sealed with another key, one cut short by six characters and one that has just the
    // prefix of a sealed value all give the default password. Their stored text must not be taken
    // for a password in clear, which is what a value without the prefix would be.
    const Case cases[] = {
        {theirs, DefaultFtpPassword()},
        {mine.left(mine.size() - 6), DefaultFtpPassword()},
        {QStringLiteral("sealed:v1:garbage!"), DefaultFtpPassword()},
        {mine, QStringLiteral("mine")},
        {QString(), QString()}, // present and empty is a password
    };
    for (const Case &c : cases) {
        writeIni("[FTP Settings]\nPassword=" + c.stored.toUtf8() + "\n");
        // Would still stand in the field if the read skipped a value that it cannot open.
        form->Password->setText(QStringLiteral("before"));
        form->ReadSettings();
        EXPECT_EQ(form->Password->text(), c.expected) << c.stored.toStdString();
    }
}

TEST_F(SettingsTest, noConfigScreens_isReadAsAFlag_andAlwaysWrittenAsZero) {
    // Numbers other than 0 switch the flag on, as 2 shows. A word such as yes is no number and
    // counts as 0, like a missing key.
    const std::pair<const char *, bool> cases[] = {
        {"[Application Settings]\nNoConfigScreens=1\n", true},
        {"[Application Settings]\nNoConfigScreens=2\n", true},
        {"[Application Settings]\nNoConfigScreens=0\n", false},
        {"[Application Settings]\nNoConfigScreens=yes\n", false},
        {"[Application Settings]\n", false},
    };
    for (const auto &[file, flag] : cases) {
        writeIni(file);
        // Starts from the opposite value, so the read has to set the flag in both directions, also
        // when the key is missing.
        form->state().NoConfigScreens = !flag;
        form->ReadSettings();
        EXPECT_EQ(form->state().NoConfigScreens, flag) << file;
        form->WriteSettings();
        // The written 0 does not depend on the flag: a 1 set by hand is read as true and is gone
        // after the next write.
        EXPECT_EQ(stored(QStringLiteral("Application Settings"), QStringLiteral("NoConfigScreens")),
                  QStringLiteral("0"));
    }
}

// Names in other letter case are found and rewritten in their lines; every
// other line of the file stays as it was.
TEST_F(SettingsTest, userEditedFile_isFoundInAnyLetterCase_andKeptAroundTheSettings) {
    // Uses LF line ends throughout, unlike the CR LF of a newly created file, and has a comment
    // after the last key of a section.
    writeIni("; my Toppy at home\n"
             "[comms settings]\n"
             "MODE=2\n"
             "\n"
             "[Mine]\n"
             "Colour = blue\n"
             "\n"
             "[ftp settings]\n"
             "server name=box.local\n"
             "IDTYPE=1\n"
             "username=me\n"
             "PASSWORD=secret\n"
             "port=2121\n"
             "; end\n");
    form->ReadSettings();
    EXPECT_EQ(form->CommsSeln->itemIndex(), 2);
    EXPECT_EQ(form->ServerName->text(), QStringLiteral("box.local"));
    EXPECT_EQ(form->ServerIDSeln->itemIndex(), 1);
    EXPECT_EQ(form->UserName->text(), QStringLiteral("me"));
    // Has no prefix of a sealed value, so it is read as a password in clear.
    EXPECT_EQ(form->Password->text(), QStringLiteral("secret"));
    EXPECT_EQ(form->port->text(), QStringLiteral("2121"));

    form->WriteSettings();
    QString text = QString::fromUtf8(readIni());
    text.replace(QRegularExpression(QStringLiteral("(?m)^Stored: =[^\\r\\n]+")),
                 QStringLiteral("Stored: =<now>"));
    // The key keeps the user's spelling PASSWORD, which the pattern of maskedLines would not
    // match; maskedLines also splits at CR LF, which this file does not have.
    text.replace(QRegularExpression(QStringLiteral("(?m)^PASSWORD=sealed:v1:[A-Za-z0-9+/=]+")),
                 QStringLiteral("PASSWORD=<sealed>"));
    // Missing keys go in after the last key of their section, here before the closing comment, and
    // missing sections go to the end with an empty line before them. New lines take the LF of the
    // file. IP Field 3 is a bare 1 without quotes, because the read had replaced the blank-padded
    // initial text by the default.
    EXPECT_EQ(text, QStringLiteral("; my Toppy at home\n"
                                   "[comms settings]\n"
                                   "MODE=2\n"
                                   "\n"
                                   "[Mine]\n"
                                   "Colour = blue\n"
                                   "\n"
                                   "[ftp settings]\n"
                                   "server name=box.local\n"
                                   "IDTYPE=1\n"
                                   "username=me\n"
                                   "PASSWORD=<sealed>\n"
                                   "port=2121\n"
                                   "IP Field 1=192\n"
                                   "IP Field 2=168\n"
                                   "IP Field 3=1\n"
                                   "IP Field 4=77\n"
                                   "; end\n"
                                   "\n"
                                   "[Intro]\n"
                                   "Aim=This is ini file for Pellwick\n"
                                   "Stored: =<now>\n"
                                   "\n"
                                   "[Application Settings]\n"
                                   "NoConfigScreens=0\n"));
}

// Values typed by hand with blanks and quotes read as the profile functions
// read them; a value that did not change keeps its line as it was typed, and
// one that does not fit its field is named in the log.
TEST_F(SettingsTest, handEditedValues_readWithoutBlanksAndQuotes_andUnchangedLinesStay) {
    // Holds only lines whose values fit their fields, so that the block can be compared byte for
    // byte after the write. It mixes a tab, a blank at the end and both kinds of quotes.
    const QByteArray kept = "Port = 2121\r\n"
                            "Server Name = \"my box\"\r\n"
                            "Username = 'me'\r\n"
                            "IP Field 1 =\t10 \r\n"
                            "IP Field 2 = \" 1\"\r\n"
                            "IDType = \"1\"\r\n";
    // Too long once its quotes are gone, and a text the field refuses.
    writeIni("[FTP Settings]\r\n" + kept + "IP Field 3 = \" 123\"\r\nIP Field 4 = 'a.b'\r\n");
    form->ReadSettings();
    EXPECT_EQ(form->port->text(), QStringLiteral("2121"));
    EXPECT_EQ(form->ServerName->text(), QStringLiteral("my box"));
    EXPECT_EQ(form->UserName->text(), QStringLiteral("me"));
    EXPECT_EQ(form->IPA1->text(), QStringLiteral("10"));
    // The blank stands inside the quotes and therefore belongs to the value, whereas the tab and
    // blank around the 10 above do not.
    EXPECT_EQ(form->IPA2->text(), QStringLiteral(" 1"));
    EXPECT_EQ(form->ServerIDSeln->itemIndex(), 1);
    const QString file = run.folder.filePath(IniName);
    // Filtering twice counts the lines that hold both the message and the key; one read must log a
    // refused value exactly once.
    for (const char *key : {"IP Field 3", "IP Field 4"})
        EXPECT_EQ(run.log().filter(QStringLiteral("does not fit its field")).filter(QLatin1String(key)).size(), 1)
            << key;
    // The message shows the value after its own quotes were removed, so the quotes seen here
    // belong to the message.
    EXPECT_TRUE(run.log().contains(QStringLiteral("Error: Value \" 123\" of \"IP Field 3\" in settings "
                                                  "file \"") +
                                   file + QStringLiteral("\" does not fit its field")));

    form->WriteSettings();
    // Writing the fields back must not tidy up the blanks, tab or quotes, since the values are
    // equal to those in the file. The two refused fields come after this block and are left out of
    // the comparison.
    EXPECT_TRUE(readIni().startsWith("[FTP Settings]\r\n" + kept)) << readIni().toStdString();
}

TEST_F(SettingsTest, garbageFile_readsAsDefaults_andIsRewrittenWithTheSettings) {
    const QByteArray garbage = testsupport::randomBytes(128 * 1024, 115);
    writeIni(garbage);
    form->ReadSettings();
    EXPECT_EQ(form->CommsSeln->itemIndex(), 0);
    EXPECT_EQ(form->UserName->text(), QStringLiteral("anonymous"));
    EXPECT_EQ(form->Password->text(), DefaultFtpPassword());

    // Differs from the default, so that finding it again after the write shows that the file was
    // really read.
    form->UserName->setText(QStringLiteral("after garbage"));
    form->WriteSettings();
    // The bytes that were there stay untouched in front, and the settings are added behind them.
    EXPECT_TRUE(readIni().startsWith(garbage));
    form->UserName->clear();
    form->ReadSettings();
    EXPECT_EQ(form->UserName->text(), QStringLiteral("after garbage"));
    EXPECT_EQ(form->Password->text(), DefaultFtpPassword());
}

TEST_F(SettingsTest, fileTooLargeForSettings_readsAsDefaults_andIsNotReplaced) {
    {
        // The inner block closes the file, and so flushes it, before the settings are read.
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FTP Settings]\nUsername=hidden\n");
        // One byte above the limit is enough. The user name at the start would be found if the
        // file were read in spite of its size.
        ASSERT_TRUE(f.resize(platform::IniFile::MaxFileSize + 1)); // sparse
    }
    form->ReadSettings();
    EXPECT_EQ(form->UserName->text(), QStringLiteral("anonymous"));
    // Reading falls back to defaults without an error, but writing throws, because replacing the
    // file would lose what it holds.
    EXPECT_THROW(form->WriteSettings(), platform::IniWriteError);
    EXPECT_EQ(QFileInfo(iniPath()).size(), platform::IniFile::MaxFileSize + 1);
}

TEST_F(SettingsTest, refusedWrite_passesTheErrorNamingTheFileToTheCaller) {
    ASSERT_TRUE(QDir(run.folder.path()).mkdir(IniName)); // a folder where the file belongs
    // A folder in place of the file reads like a missing file; the trouble shows only when the
    // settings are written.
    form->ReadSettings();
    EXPECT_EQ(form->CommsSeln->itemIndex(), 0);
    // Caught by hand rather than with EXPECT_THROW because the message is examined. FAIL returns
    // from the test and throws nothing that the handler would take.
    try {
        form->WriteSettings();
        FAIL() << "the write was not refused";
    } catch (const platform::IniWriteError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(iniPath())) << e.what();
    }
}

// Without a usable key the password cannot be sealed, and it is then not
// written at all: the file stays as it was.
TEST_F(SettingsTest, passwordThatCannotBeSealed_isNeverWrittenInClear) {
    const QByteArray before = "[FTP Settings]\nUsername=me\n";
    writeIni(before);
    // The key file belongs to this test's own home, so damaging it does not touch the other tests.
    testsupport::writeBytes(DataProtection::keyFilePath(), "damaged");
    form->Password->setText(QStringLiteral("typed password"));
    EXPECT_THROW(form->WriteSettings(), platform::DataProtectionError);
    // The form was not filled from this file and still has its initial user name, so an unchanged
    // "me" shows that the write stored none of the settings, not just no password.
    EXPECT_EQ(readIni(), before);
}

} // namespace

// The whole run: a demonstration script, so that no recorder is needed.
struct SettingsRun : InstallerRun {
    // Runs when the object is built, so the script is in the folder before a test calls start().
    SettingsRun() {
        folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\nShowMessage: hi\n");
    }
    // A base is built before the members, so this home comes after the InstallerRun, but still
    // ahead of start().
    ScopedHome home;
};

TEST(SettingsRunTest, screensSwitchedOff_theStoredSettingsServe_andTheFileIsLeftAsItIs) {
    SettingsRun run;
    const QByteArray file = "[Comms Settings]\r\nMode=2\r\n[FTP Settings]\r\nUsername=me\r\n"
                            "[Application Settings]\r\nNoConfigScreens=1\r\n";
    run.folder.writeFile(IniName, file);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(f.state().NoConfigScreens);
    EXPECT_EQ(f.CommsSeln->itemIndex(), 2);
    EXPECT_EQ(f.UserName->text(), QStringLiteral("me"));
    // A write would have put NoConfigScreens back to 0 and added the Intro section, so equal bytes
    // mean that the run did not write.
    EXPECT_EQ(run.folder.readFile(IniName), file);
}

TEST(SettingsRunTest, refusedWrite_reachesTheErrorReport_andEndsTheRunAsFailed) {
    // The recorded errors are shared by all tests of the process, so older ones have to go before
    // they are counted.
    platform::ErrorReport::clearRecorded();
    SettingsRun run;
    // Takes the place of the file, so the run can read defaults but fails as soon as it stores the
    // settings.
    run.folder.makeDir(IniName);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // Has to be fatal, because first() below needs an entry in the list.
    ASSERT_EQ(platform::ErrorReport::recorded().size(), 1);
    const QString report = platform::ErrorReport::recorded().first();
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("Unable to write to ") + run.folder.filePath(IniName)))
        << report.toStdString();
    // The run ends there, as failed, with its log.
    const QStringList log = run.log();
    // Cuts the log from the report to its end, so nothing may follow but the closing line.
    EXPECT_EQ(log.mid(log.indexOf(report)),
              QStringList({report, QStringLiteral("Sorry - not completed satisfactorily")}));
    // The message of the script is missing, so the run ended before the script's entries were
    // carried out.
    EXPECT_FALSE(log.contains(QStringLiteral("hi")));
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_FALSE(f.CloseButton->isHidden());
    // A failed run must still let the user close the window.
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(run.logFile().contains(report));
}
