// Reading a configuration script: settings lines restyle the window and set
// the run's defaults at once; statement lines are stored and checked.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "engine/ScriptText.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>

namespace {

// Turns a script file into window changes, run defaults and a checked list of statements.
// ReadConfigFile offers each line left after comments and blanks to applySettingsLine, and a line
// not taken there goes to storeStatementLine. Settings act at once in script order, so a later
// line overrides an earlier one, and InitDefaults has to run before the read or it would undo
// them. Both steps only ever raise the shared failed flag, so a bad line makes the whole read fail
// without stopping it, and further errors are still shown.
const QStringList &statementKeywords()
{
    static const QStringList keywords = {
        QStringLiteral("CopyFile:"),         QStringLiteral("DeleteFile:"),
        QStringLiteral("MkDir:"),            QStringLiteral("RmDir:"),
        QStringLiteral("FileConditional:"),  QStringLiteral("UserConditional:"),
        QStringLiteral("Help:"),             QStringLiteral("Else:"),
        QStringLiteral("EndCondition:"),     QStringLiteral("MsgTime:"),
        QStringLiteral("ShowMessage:"),      QStringLiteral("ShowErrorMessage:"),
    };
    return keywords;
}

// Accepted when the line begins with one statement keyword and no other one
// occurs anywhere in it: the 1-based first positions add up to exactly 1.
bool hasOneStatementKeyword(const QString &line)
{
    // An absent keyword has index -1 and adds 0. "Else:" gives 1 and passes; "Else:Help:" gives 1
    // + 6 = 7 and is refused, as is a lone keyword at index 3, which gives 4. Only first positions
    // count, so the same keyword written twice still passes.
    qint64 sum = 0;
    for (const QString &keyword : statementKeywords())
        sum += line.indexOf(keyword) + 1;
    return sum == 1;
}

// Red sits in the lowest byte, then green, then blue: 0xFF8040 gives red 64, green 128, blue 255.
// The masks drop whatever lies above the third byte.
QColor fromColourValue(qint32 value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    // Without this a child widget does not paint its palette's window colour, and the change would
    // not show.
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// A script's font size is in points; a negative one is a height in pixels.
void setFontSize(QWidget *widget, int size)
{
    // Zero keeps the current font, since Qt accepts only pixel sizes above 0.
    if (size == 0)
        return;
    QFont font = widget->font();
    // Points become pixels at 96 per inch; adding 36, half of 72, rounds to the nearest: 11 points
    // are 14.67 pixels, and (1056 + 36) / 72 gives 15.
    font.setPixelSize(size > 0 ? (size * 96 + 36) / 72 : -size);
    widget->setFont(font);
}

} // namespace

bool TMainForm::ReadConfigFile(const QString &fileName)
{
    const QString file = pcPath(fileName);
    if (!QFileInfo(file).isFile()) {
        ShowProgressMessage(QStringLiteral("Configuration file not found"), 1);
        return false;
    }
    bool failed = false;
    for (const QString &raw : ReadTextLines(file).lines) {
        QString line = TrimControl(raw);
        const int comment = line.indexOf(QStringLiteral("##"));
        if (comment >= 0)
            line.remove(comment, 200);
        if (TrimControl(line).isEmpty())
            continue;
        // Settings go first because the statement check refuses any line without a statement
        // keyword. A misspelt setting therefore ends up there and is reported as an error.
        if (!applySettingsLine(line, failed))
            storeStatementLine(line, failed);
    }
    return !failed;
}

void TMainForm::storeStatementLine(const QString &line, bool &failed)
{
    // The count rises before the store, so the first statement lands in slot 1. It is not reset
    // here: readScripts clears it once, and an extra script's statements follow those of the
    // first.
    if (m_state.LineCount < kMaxScriptLines)
        ++m_state.LineCount;
    m_state.ScriptLines[size_t(m_state.LineCount)] = line;
    if (!hasOneStatementKeyword(line)) {
        failed = true;
        ShowProgressMessage(QStringLiteral("Error in following configuration file line: ") + line, 5);
    }
}

// Runs the settings tests in order on the line; true when one of them took it.
bool TMainForm::applySettingsLine(const QString &original, bool &failed)
{
    QString line = original;
    bool handled = false;
    const auto colour = [&](const char *keyword, const std::function<void(const QColor &)> &apply) {
        const QString kw = QString::fromLatin1(keyword);
        if (!line.startsWith(kw))
            return;
        qint32 value = 0;
        try {
            value = ParseRGB(line.mid(kw.size(), 12));
        } catch (const EConvertError &) {
            value = 0; // an unreadable colour is black
        }
        apply(fromColourValue(value));
        handled = true;
    };
    const auto number = [&](const char *keyword, int span, int maxLen,
                            const std::function<void(int)> &apply) {
        const QString kw = QString::fromLatin1(keyword);
        if (!line.startsWith(kw))
            return;
        // A value that is not a number leaves the line unhandled, so it is reported as a bad
        // statement, whereas an unreadable colour is still taken. The test is for presence, so 0
        // counts as a number.
        if (const auto value = WholeNumber(TrimControl(line.mid(kw.size(), span)), maxLen)) {
            apply(*value);
            handled = true;
        }
    };
    // These take the rest of the line and cut their keyword from the working line.
    const auto rest = [&](const char *keyword, bool trim, const std::function<void(const QString &)> &apply) {
        const QString kw = QString::fromLatin1(keyword);
        if (!line.startsWith(kw))
            return;
        // The tests that follow see only what is left, and they still run after this one has taken
        // the line.
        line.remove(0, kw.size());
        apply(trim ? TrimControl(line) : line);
        handled = true;
    };

    // The broad setting: it also recolours areas that have their own keywords, so a script has to
    // give TitleBgd, ProgressBgd, HelpBgd or MessageBgd after it for them to last.
    colour("Background=RGB(", [this](const QColor &c) {
        setBackground(this, c);
        setBackground(Title, c);
        setBackground(memoPanel, c);
        for (TRichEditWithLinks *pane : {ProgressLabel1, HelpLabel, Memo})
            pane->SetBackgroundColour(c);
        setTextColour(DemoLabel, c);
    });
    colour("TitleText=RGB(", [this](const QColor &c) {
        setTextColour(Title, c);
        setTextColour(DemoLabel, c);
    });
    number("TitleFontSize:", 12, 2, [this](int size) {
        setFontSize(Title, size);
        Title->adjustSize();
    });
    colour("TitleBgd=RGB(", [this](const QColor &c) {
        setBackground(Title, c);
        setBackground(DemoLabel, c);
    });
    colour("ProgressText=RGB(", [this](const QColor &c) {
        ProgressLabel1->SetTextColour(c);
        HelpLabel->SetTextColour(c);
    });
    colour("ProgressBgd=RGB(", [this](const QColor &c) {
        ProgressLabel1->SetBackgroundColour(c);
        HelpLabel->SetBackgroundColour(c);
    });
    number("ProgressFontSize:", 12, 2, [this](int size) { setFontSize(ProgressLabel1, size); });
    number("HelpFontSize:", 12, 2, [this](int size) {
        setFontSize(HelpLabel, size);
        setFontSize(Memo, size);
    });
    number("Width:", 100, 4, [this](int width) {
        SetOuterWidth(width);
        ArrangeControls();
    });
    colour("HelpText=RGB(", [this](const QColor &c) {
        HelpLabel->SetTextColour(c);
        Memo->SetTextColour(c);
    });
    colour("HelpBgd=RGB(", [this](const QColor &c) {
        HelpLabel->SetBackgroundColour(c);
        Memo->SetBackgroundColour(c);
    });
    // The Message settings touch Memo alone, while the Help settings above set it together with
    // HelpLabel; a different look for Memo needs its line after the Help one.
    colour("MessageText=RGB(", [this](const QColor &c) { Memo->SetTextColour(c); });
    colour("MessageBgd=RGB(", [this](const QColor &c) { Memo->SetBackgroundColour(c); });
    number("MessageFontSize:", 12, 2, [this](int size) { setFontSize(Memo, size); });
    rest("SaveLog to:", false, [this](const QString &v) { m_state.LogDir = v; });
    rest("Title:", true, [this](const QString &v) {
        Title->setText(v);
        Title->adjustSize();
        ArrangeControls();
        AddLog(QStringLiteral("Title set to \"") + v + QLatin1Char('"'));
    });
    rest("SuccessMsg:", true, [this](const QString &v) { m_state.SuccessMessage = v; });
    rest("SuccessTxtFile:", true, [this](const QString &v) { m_state.SuccessTextFile = v; });
    rest("FailMsg:", true, [this](const QString &v) { m_state.FailMessage = v; });
    rest("ErrorTxtFile:", true, [this](const QString &v) { m_state.ErrorTextFile = v; });

    // "MsgTime:" is never taken here: it is also a statement.
    if (line.startsWith(QStringLiteral("MsgTime:"))) {
        // As handled stays false, the line is stored as a statement too, even when its value is
        // bad. A bad value fails the read and leaves both times as they were.
        const QString value = TrimControl(line.mid(8));
        bool valid = IsDecimalString(value);
        double seconds = 0;
        if (valid) {
            try {
                seconds = StrToReal(value);
            } catch (const EConvertError &) {
                valid = false;
            }
        }
        if (valid) {
            m_state.MsgTime = seconds;
            m_state.SavedMsgTime = seconds;
        } else {
            failed = true;
            // Quotes the untouched line, since the working copy may have lost a keyword by now.
            ShowProgressMessage(
                QStringLiteral("Message time error in following configuration file line: ") + original,
                5);
        }
    }
    // Link mode 0 outlasts the settings screens: configureLink applies the chosen link only when
    // the mode is above 0.
    if (line.startsWith(QStringLiteral("UseDemoMode"))) {
        m_state.CommsMode = 0;
        DemoLabel->show();
        handled = true;
    }
    // Makes readScripts offer a second script once this one has been read without error.
    if (line.startsWith(QStringLiteral("AllowExtraCfg"))) {
        m_state.AllowExtraCfg = true;
        handled = true;
    }
    if (line.startsWith(QStringLiteral("ExtraCfgHelp:"))) {
        CfgFileHelp->setText(TrimControl(line.mid(13, 255)));
        handled = true;
    }
    return handled;
}
