// Event sounds and the result text.
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "engine/ScriptText.h"
#include "platform/core/Waits.h"
#include "platform/media/WavePlayer.h"

#include <QFileInfo>
#include <QFrame>

namespace {
// Gives the run its audible and written results: a wave file chosen by event number, and a text
// file shown in Memo with its links marked. WrapUp calls both at the end of a run, sound first. A
// missing file is passed over silently, so neither can fail an installation.
QString eventSoundFile(int number)
{
    // The position is the event number callers pass, so the order must stay: WrapUp plays 7 for
    // success and 8 for failure.
    static const char *const files[] = {
        "Log On.wav",          "Comms OK.wav",        "Question.wav",
        "Copy_Delete Ok.wav",  "Copy_Delete Fail.wav", "MkDir_DelDir Ok.wav",
        "MkDir_DelDir Fail.wav", "Install Success.wav", "Install Error.wav",
    };
    if (number < 0 || number >= int(std::size(files)))
        return QString();
    return QString::fromLatin1(files[number]);
}
} // namespace

void TMainForm::PlayEventSound(int number)
{
    const QString name = eventSoundFile(number);
    const QString file = name.isEmpty() ? QString() : pcPath(name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    MediaPlayer1->FileName = file;
    if (MediaPlayer1->Open()) {
        MediaPlayer1->Play();
        platform::processPendingEvents();
    }
    // Checked whether or not the file opened, so a failed open is logged too.
    if (MediaPlayer1->Error() != 0)
        AddLog(QStringLiteral("Sound generation error message: ") + MediaPlayer1->ErrorMessage() +
               QStringLiteral(" with file \"") + name + QLatin1Char('"'));
}

void TMainForm::ShowTextFile(const QString &fileName)
{
    const QString file = fileName.isEmpty() ? QString() : pcPath(fileName);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    ArrangeControls();
    ProgressPanel->hide();
    Memo->ClearPane();

    QString searchText;
    const TextLines text = ReadTextLines(file);
    for (const QString &line : text.lines) {
        Memo->AddLine(line);
        // Reading dropped the line ends; without them a link closing one line would run into the
        // next line's text.
        searchText += line + QStringLiteral("\r\n");
    }
    memoPanel->show();
    Memo->show();
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    MarkLinks(Memo, searchText, QStringLiteral("http"), 1, 0);
    MarkLinks(Memo, searchText, QStringLiteral("mailto:"), 9, 0);
    Memo->ClearLinkFormatAtStart();
}
