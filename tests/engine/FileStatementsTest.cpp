// The file statements in a link state (the USB link to the recorder stand-in,
// and the PC): the messages each outcome shows and for how long, the notes
// that neither fail nor sound, the failures, the sounds, and the disk afterwards.
#include "engine/MainForm.h"
#include "tests/engine/LinkRuns.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/DisplayedMessages.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::DisplayedMessages;

namespace {

// Also written into the script by LinkedWindow, so the engine's message time and the time the rows
// expect come from one value.
constexpr double kMsgTime = 0.3; // the script's, so that it tells itself from the fixed 5 s
constexpr uint32_t kDeleteRequest = 0x1005; // the recorder's request code for a delete

// Picks which TMainForm method the test body calls. A new value needs its own branch in the switch
// there, or its rows would call nothing and fail on the missing messages.
enum class Statement { DeleteFile, MkDir, RmDir, FileConditional, CopyFile };

// One expected message and the time it has to stay on display. The rows list these in the order of
// display, and order counts in the comparison.
struct Shown {
    std::string text; // "{app}" stands for the installer's folder
    double seconds;
};

// A file or folder afterwards, relative to the installer's folder: content
// nullptr means it must be gone; "" that it must exist; else its content.
struct After {
    const char *path;
    const char *content;
};

// One row of the tables below. Rows are filled by position, so a new field belongs at the end: put
// in the middle, it would shift the values of the rows behind it. Trailing fields may be left out,
// but a row that sets a late one must spell out those before it, as the refused delete does with
// false for found.
struct StatementCase {
    const char *name;
    Statement statement;
    const char *argument;
    std::vector<Shown> shown;
    // Sound files in playing order. An empty list is a check too: the statement must then play
    // nothing.
    std::vector<const char *> sounds;
    // Compared with InstallFailed after the statement. start() has already made sure that the flag
    // was clear, so a true value can only stem from the statement.
    bool fails;
    // With the default null path the row makes no check of the disk.
    After after = {nullptr, nullptr};
    bool found = false;        // the answer of a file condition
    bool refuseDelete = false; // the recorder refuses every delete request
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const StatementCase &c, std::ostream *os) {
    *os << c.name;
}

// A USB run whose link stays open afterwards, over a recorder disk and a PC
// folder set up for the statements; every sound file holds no wave data, so a
// played sound leaves its error line in the log.
struct LinkedWindow {
    // Lays out the disks before the run starts. Recorder/ holds the recorder's files and the
    // folder named C: holds those of the PC drive, both inside the temporary installer folder, so
    // "\ProgramFiles\a.tap" is found at Recorder/ProgramFiles/a.tap and "C:\Data\x.txt" at
    // C:/Data/x.txt.
    LinkedWindow() {
        const testsupport::TempInstallerFolder &f = run.folder;
        // The three files named a.tap hold different contents ("old" here, "new" in Source, "kept"
        // in C:/Saved), so that reading the target after a copy tells whether it was overwritten
        // or left alone.
        f.writeFile(QStringLiteral("Recorder/ProgramFiles/a.tap"), "old");
        f.writeFile(QStringLiteral("Recorder/ProgramFiles/old.tap"), "x");
        f.makeDir(QStringLiteral("Recorder/ProgramFiles/Empty"));
        // This file keeps the folder from being empty, which is what makes its removal fail;
        // C:/Full/keep does the same on the PC side.
        f.writeFile(QStringLiteral("Recorder/ProgramFiles/Full/f.tap"), "f");
        f.writeFile(QStringLiteral("Source/a.tap"), "new");
        f.writeFile(QStringLiteral("C:/Full/keep"), "k");
        f.writeFile(QStringLiteral("C:/Data/x.txt"), "x");
        f.writeFile(QStringLiteral("C:/Saved/a.tap"), "kept");
        // For the condition on a bare name, which is looked up in Destination.
        f.writeFile(QStringLiteral("Destination/d.txt"), "d");
        testsupport::writeBrokenSounds(f);
        testsupport::chooseLink(*run.user, 0);
    }
    // Plays the whole script to its end and then sets the marks from which a statement's own
    // messages and log lines are counted. Call it once, before using form, displayed or newLog();
    // form and displayed are null until then. It returns false when the run does not finish in
    // time or ends as failed, and the marks are not set in that case.
    bool start() {
        form = &run.start();
        displayed = std::make_unique<DisplayedMessages>(*form);
        if (!run.waitFinished(60000) || form->state().InstallFailed)
            return false;
        // The run has shown messages of its own. Without this they would stand in front of the
        // statement's messages and break the comparison of the full list.
        displayed->clear();
        // The log cannot be cleared like the messages, so its length is kept instead: with 40
        // lines written by the run, newLog() begins at index 40, the first line of the statement.
        logStart = int(run.log().size());
        return true;
    }
    QStringList newLog() const { return run.log().mid(logStart); }

    // Declared before displayed, and therefore destroyed after it: members go in reverse order, so
    // the message recorder is gone before the run that it was attached to.
    testsupport::UsbRun run{"MsgTime: " + QByteArray::number(kMsgTime) + "\n"};
    TMainForm *form = nullptr;
    std::unique_ptr<DisplayedMessages> displayed;
    int logStart = 0;
};

// Holds nothing, because each test body builds its own LinkedWindow. Rows thus start from a fresh
// disk, and two of them can both remove the folder Empty.
class FileStatements : public ::testing::TestWithParam<StatementCase> {};

// Calls one statement directly on the form of a finished run, then compares everything it leaves
// behind: messages with their times, sounds, the failure flag, the answer and the disk.
TEST_P(FileStatements, showTheirOutcomeForItsTime) {
    const StatementCase &c = GetParam();
    LinkedWindow w;
    ASSERT_TRUE(w.start()) << w.run.log().join(QLatin1Char('\n')).toStdString();
    TMainForm &f = *w.form;
    // Set only after start(), so that the fault meets the statement and cannot disturb the run
    // before it.
    if (c.refuseDelete)
        w.run.recorder.injectFault(RecorderFaultRefuseRequest, kDeleteRequest, -1);

    const QString argument = QString::fromUtf8(c.argument);
    // Stays false for the statements that give no answer, which matches the default of the row's
    // found field.
    bool found = false;
    switch (c.statement) {
    case Statement::DeleteFile:
        f.DeleteFileStatement(argument);
        break;
    case Statement::MkDir:
        f.MkDirStatement(argument);
        break;
    case Statement::RmDir:
        f.RmDirStatement(argument);
        break;
    case Statement::FileConditional:
        found = f.CheckFileCondition(argument, QString());
        break;
    case Statement::CopyFile:
        f.CopyFileStatement(argument);
        break;
    }
    // The link is still open, so the fault is lifted as soon as the statement returns and cannot
    // affect requests made later.
    w.run.recorder.clearFaults();

    // timed() joins a text and its time into one string, so a single list comparison covers
    // wording, order, duration and surplus messages. The rows write "{app}Source/a.tap" with no
    // slash after the placeholder; the separator has to come from path().
    QStringList expected;
    for (const Shown &s : c.shown)
        expected << DisplayedMessages::timed(
            QString::fromStdString(s.text).replace(QStringLiteral("{app}"), w.run.folder.path()),
            s.seconds);
    EXPECT_EQ(Lines(w.displayed->timedTexts()), Lines(expected));
    QStringList sounds;
    for (const char *sound : c.sounds)
        sounds << QString::fromLatin1(sound);
    // Sounds are read from the log, where each broken sound file leaves an error line. Only the
    // lines since start() count, as the run may have played sounds too.
    EXPECT_EQ(Lines(testsupport::playedSounds(w.newLog())), Lines(sounds));
    EXPECT_EQ(f.state().InstallFailed, c.fails);
    EXPECT_EQ(found, c.found);
    if (c.after.path) {
        const QString path = w.run.folder.filePath(QString::fromUtf8(c.after.path));
        if (!c.after.content) {
            EXPECT_FALSE(QFileInfo::exists(path)) << c.after.path;
        } else {
            EXPECT_TRUE(QFileInfo::exists(path)) << c.after.path;
            // An empty content string stops at the check for existence. That is what a row about a
            // folder needs, since a folder has no content to read.
            if (*c.after.content) {
                EXPECT_EQ(w.run.folder.readFile(QString::fromUtf8(c.after.path)),
                          QByteArray(c.after.content));
            }
        }
    }
}

// A short name to keep the rows readable; it stands for the script's message time, in contrast to
// the literal 5 of the long messages.
constexpr double M = kMsgTime;

// The first message repeats the argument as written, while the outcome shows a recorder path with
// "#:" in front: "\ProgramFiles\old.tap" becomes "#:\ProgramFiles\old.tap". A PC path stays as it
// is. A missing file holds its note for 5 s as a failure does, yet leaves the run unfailed and
// silent; a refused delete fails the run and must leave the content "old" in place.
INSTANTIATE_TEST_SUITE_P(
    Delete, FileStatements,
    ::testing::Values(
        StatementCase{"missingRecorderFile_isANoteFor5s",
                      Statement::DeleteFile,
                      "\\ProgramFiles\\gone.tap",
                      {{"Deleting: \\ProgramFiles\\gone.tap", M},
                       {"\"#:\\ProgramFiles\\gone.tap\" did not exist so unable to delete", 5}},
                      {},
                      false},
        StatementCase{"missingPcFile_isANoteFor5s",
                      Statement::DeleteFile,
                      "C:\\Data\\gone.txt",
                      {{"Deleting: C:\\Data\\gone.txt", M},
                       {"\"C:\\Data\\gone.txt\" did not exist so unable to delete", 5}},
                      {},
                      false},
        StatementCase{"recorderFile_isDeleted",
                      Statement::DeleteFile,
                      "\\ProgramFiles\\old.tap",
                      {{"Deleting: \\ProgramFiles\\old.tap", M},
                       {"Successfully deleted \"#:\\ProgramFiles\\old.tap\"", M}},
                      {"Copy_Delete Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/old.tap", nullptr}},
        StatementCase{"refusedByTheRecorder_failsFor5s",
                      Statement::DeleteFile,
                      "\\ProgramFiles\\a.tap",
                      {{"Deleting: \\ProgramFiles\\a.tap", M},
                       {"Error: Failed to delete \"#:\\ProgramFiles\\a.tap\"", 5}},
                      {"Copy_Delete Fail.wav"},
                      true,
                      {"Recorder/ProgramFiles/a.tap", "old"},
                      false,
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

// MkDir drops a final separator from the path it shows, RmDir keeps it. A folder that needs no
// work gets one note in place of the usual pair of messages. Failures differ in time: MkDir holds
// its error for 5 s, RmDir only for the message time. In the row without a parent, checking
// Recorder/Missing proves that MkDir does not create the missing upper level on the way.
INSTANTIATE_TEST_SUITE_P(
    Folders, FileStatements,
    ::testing::Values(
        StatementCase{"mkDirOfAnExistingRecorderFolder_isANote",
                      Statement::MkDir,
                      "\\ProgramFiles\\",
                      {{"Directory \"#:\\ProgramFiles\" already exists", M}},
                      {},
                      false},
        StatementCase{"mkDirOfAnExistingPcFolder_isANote",
                      Statement::MkDir,
                      "C:\\Data\\",
                      {{"Directory \"C:\\Data\" already exists", M}},
                      {},
                      false},
        StatementCase{"mkDir_makesTheFolder",
                      Statement::MkDir,
                      "\\ProgramFiles\\New\\",
                      {{"Making directory \"#:\\ProgramFiles\\New\"", M},
                       {"Succesfully made directory \"#:\\ProgramFiles\\New\"", M}},
                      {"MkDir_DelDir Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/New", ""}},
        StatementCase{"mkDirWithoutItsParent_failsFor5s",
                      Statement::MkDir,
                      "\\Missing\\Deeper\\",
                      {{"Making directory \"#:\\Missing\\Deeper\"", M},
                       {"Error: Failed to make directory \"#:\\Missing\\Deeper\"", 5}},
                      {"MkDir_DelDir Fail.wav"},
                      true,
                      {"Recorder/Missing", nullptr}},
        StatementCase{"rmDirOfAMissingRecorderFolder_isANote",
                      Statement::RmDir,
                      "\\ProgramFiles\\Gone",
                      {{"Directory \"#:\\ProgramFiles\\Gone\" already deleted", M}},
                      {},
                      false},
        StatementCase{"rmDirOfAMissingPcFolder_isANote",
                      Statement::RmDir,
                      "C:\\Gone",
                      {{"Directory \"C:\\Gone\" already deleted", M}},
                      {},
                      false},
        StatementCase{"rmDir_removesTheEmptyFolder",
                      Statement::RmDir,
                      "\\ProgramFiles\\Empty",
                      {{"Deleting directory \"#:\\ProgramFiles\\Empty\"", M},
                       {"Succesfully deleted directory \"#:\\ProgramFiles\\Empty\"", M}},
                      {"MkDir_DelDir Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/Empty", nullptr}},
        StatementCase{"rmDir_keepsItsFinalSeparator",
                      Statement::RmDir,
                      "\\ProgramFiles\\Empty\\",
                      {{"Deleting directory \"#:\\ProgramFiles\\Empty\\\"", M},
                       {"Succesfully deleted directory \"#:\\ProgramFiles\\Empty\\\"", M}},
                      {"MkDir_DelDir Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/Empty", nullptr}},
        StatementCase{"rmDirOfAFullRecorderFolder_failsForTheMessageTime",
                      Statement::RmDir,
                      "\\ProgramFiles\\Full",
                      {{"Deleting directory \"#:\\ProgramFiles\\Full\"", M},
                       {"Error: Failed to delete directory \"#:\\ProgramFiles\\Full\"", M}},
                      {"MkDir_DelDir Fail.wav"},
                      true,
                      {"Recorder/ProgramFiles/Full/f.tap", "f"}},
        StatementCase{"rmDirOfAFullPcFolder_failsForTheMessageTime",
                      Statement::RmDir,
                      "C:\\Full",
                      {{"Deleting directory \"C:\\Full\"", M},
                       {"Error: Failed to delete directory \"C:\\Full\"", M}},
                      {"MkDir_DelDir Fail.wav"},
                      true,
                      {"C:/Full/keep", "k"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A file condition's two messages; a final '\' makes the path a folder.
StatementCase condition(const char *name, const char *argument, const char *path, bool found) {
    // The path is passed apart from the argument because the engine may complete it:
    // "\ProgramFiles\a.tap" is reported as "#:\ProgramFiles\a.tap".
    const std::string checking = std::string("Checking to see if \"") + path + "\" exists";
    const std::string answer = std::string(found ? "Found " : "Not Found: ") + path;
    // The value of found is used twice, for the wording of the second message and for the expected
    // return value. A condition that is not met is an answer and no failure, hence fails is false
    // and the sound list empty in both cases.
    return StatementCase{
        name,  Statement::FileConditional, argument, {{checking, M}, {answer, M}}, {},
        false, {nullptr, nullptr},         found};
}

// The final separator alone decides what is looked for, so each kind is tried both ways. The
// folder Empty exists but is not found without its separator, and the file a.tap exists but is not
// found with one. The last row shows a bare name being completed with the Destination folder.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FileStatements,
    ::testing::Values(
        condition("recorderFile", "#:\\ProgramFiles\\a.tap", "#:\\ProgramFiles\\a.tap", true),
        condition("recorderFileWrittenWithoutPrefix", "\\ProgramFiles\\a.tap",
                  "#:\\ProgramFiles\\a.tap", true),
        condition("missingRecorderFile", "#:\\ProgramFiles\\none.tap", "#:\\ProgramFiles\\none.tap",
                  false),
        condition("recorderFolderWithFinalSeparator", "#:\\ProgramFiles\\Empty\\",
                  "#:\\ProgramFiles\\Empty\\", true),
        condition("recorderFolderWithout_isAFileTest", "#:\\ProgramFiles\\Empty",
                  "#:\\ProgramFiles\\Empty", false),
        condition("recorderFileWithFinalSeparator_isAFolderTest", "#:\\ProgramFiles\\a.tap\\",
                  "#:\\ProgramFiles\\a.tap\\", false),
        condition("pcFolderWithFinalSeparator", "C:\\Data\\", "C:\\Data\\", true),
        condition("pcFolderWithout_isAFileTest", "C:\\Data", "C:\\Data", false),
        condition("pcFile", "C:\\Data\\x.txt", "C:\\Data\\x.txt", true),
        condition("pcFileWithFinalSeparator_isAFolderTest", "C:\\Data\\x.txt\\",
                  "C:\\Data\\x.txt\\", false),
        condition("bareName_liesInDestination", "d.txt", "{app}Destination/d.txt", true)),
    [](const auto &info) { return std::string(info.param.name); });

// The source name a.tap is taken from Source, and the flag does not appear in the request message.
// A kept file ends the statement after three messages, without a sound and without failing the
// run; a real copy shows four. The first two rows differ only in the flag, so "old" against "new"
// in the same target is its whole effect. The third row shows that the flag does not hinder a copy
// into a folder lacking the file, the last that it also guards the PC side.
INSTANTIATE_TEST_SUITE_P(
    NoOverwrite, FileStatements,
    ::testing::Values(
        StatementCase{"recorderFileThere_isKeptWithANote",
                      Statement::CopyFile,
                      "a.tap to \\ProgramFiles\\ :NoOverwrite",
                      {{"Copy request: {app}Source/a.tap to #:\\ProgramFiles\\", M},
                       {"Checking that directory \"#:\\ProgramFiles\" exists", M},
                       {"#:\\ProgramFiles\\a.tap already exists and not overwritten", M}},
                      {},
                      false,
                      {"Recorder/ProgramFiles/a.tap", "old"}},
        StatementCase{"withoutTheFlag_isOverwritten",
                      Statement::CopyFile,
                      "a.tap to \\ProgramFiles\\",
                      {{"Copy request: {app}Source/a.tap to #:\\ProgramFiles\\", M},
                       {"Checking that directory \"#:\\ProgramFiles\" exists", M},
                       {"Copying \"a.tap\" to \"#:\\ProgramFiles\\a.tap\"", M},
                       {"Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\a.tap\"", M}},
                      {"Copy_Delete Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/a.tap", "new"}},
        StatementCase{"flagWithoutAFileThere_copies",
                      Statement::CopyFile,
                      "a.tap to \\ProgramFiles\\Empty\\ :NoOverwrite",
                      {{"Copy request: {app}Source/a.tap to #:\\ProgramFiles\\Empty\\", M},
                       {"Checking that directory \"#:\\ProgramFiles\\Empty\" exists", M},
                       {"Copying \"a.tap\" to \"#:\\ProgramFiles\\Empty\\a.tap\"", M},
                       {"Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\Empty\\a.tap\"", M}},
                      {"Copy_Delete Ok.wav"},
                      false,
                      {"Recorder/ProgramFiles/Empty/a.tap", "new"}},
        StatementCase{"pcFileThere_isKeptWithANote",
                      Statement::CopyFile,
                      "#:\\ProgramFiles\\a.tap to C:\\Saved\\ :NoOverwrite",
                      {{"Copy request: #:\\ProgramFiles\\a.tap to C:\\Saved\\", M},
                       {"Checking that directory \"C:\\Saved\" exists", M},
                       {"C:\\Saved\\a.tap already exists and not overwritten", M}},
                      {},
                      false,
                      {"C:/Saved/a.tap", "kept"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A wildcard copy takes the first 50 matches; the 51st is neither copied nor reported.
class WildcardCap : public ::testing::TestWithParam<bool> {};

// Runs in both directions, as the parameter says: true copies from the recorder to the PC, false
// from the PC's Source folder to the recorder.
TEST_P(WildcardCap, copiesFiftyOfFiftyOneMatches) {
    const bool fromRecorder = GetParam();
    LinkedWindow w;
    // One file more than the limit. The number is padded to two digits, giving m00.rec to m50.rec.
    for (int i = 0; i < 51; ++i)
        w.run.folder.writeFile(
            QStringLiteral("%1/m%2.rec")
                .arg(fromRecorder ? QStringLiteral("Recorder/DataFiles") : QStringLiteral("Source"))
                .arg(i, 2, 10, QLatin1Char('0')),
            "r");
    // The target when copying from the PC. In the other direction it merely lies beside the
    // matches, and its name does not fit *.rec.
    w.run.folder.makeDir(QStringLiteral("Recorder/DataFiles/Copies"));
    ASSERT_TRUE(w.start());
    // With time 0 messages go to the log without being displayed. At 0.3 s each and up to four
    // messages per copy, fifty copies could otherwise spend about 60 s waiting.
    w.form->state().MsgTime = 0;
    w.form->CopyFileStatement(fromRecorder ? QStringLiteral("#:\\DataFiles\\*.rec to C:\\Saved\\")
                                           : QStringLiteral("*.rec to \\DataFiles\\Copies\\"));
    // Counted in the log because nothing is displayed at time 0, and only from the end of the run,
    // so that copies made by the script are left out.
    const QStringList log = w.newLog();
    // Fifty requests as well as fifty successes: the surplus file is dropped before it is even
    // announced.
    EXPECT_EQ(log.filter(QStringLiteral("Copy request: ")).size(), 50);
    EXPECT_EQ(log.filter(QStringLiteral("Successfully copied")).size(), 50);
    EXPECT_FALSE(w.form->state().InstallFailed);
    const QDir copies(w.run.folder.filePath(
        fromRecorder ? QStringLiteral("C:/Saved") : QStringLiteral("Recorder/DataFiles/Copies")));
    // The filter matters in C:/Saved, which already holds a.tap; only the copied files are
    // counted.
    EXPECT_EQ(copies.entryList({QStringLiteral("*.rec")}, QDir::Files).size(), 50);
}

INSTANTIATE_TEST_SUITE_P(Sides, WildcardCap, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "fromTheRecorder" : "fromThePc";
});

} // namespace
