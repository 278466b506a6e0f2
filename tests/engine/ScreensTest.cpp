// The configuration screens as a user meets them: a demonstration run shows
// the comms screen and, for the FTP item, the FTP screen; the user clicks and
// types with real events, and the tests look at what the window shows.
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "platform/ini/IniFile.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/InstallerRun.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using testsupport::clickOnTop;
using testsupport::InstallerRun;
using testsupport::typeIntoField;

namespace {

const QString kFieldError = QStringLiteral("Please correct invalid IP address and then click below");
const QByteArray kDemoScript = "UseDemoMode\nShowMessage: done [0]\n";

bool onCommsScreen(const TMainForm &f) {
    return !f.CommsSeln->isHidden() && !f.ContinueButton->isHidden();
}
bool onFtpScreen(const TMainForm &f) {
    return !f.FtpSettings->isHidden() && !f.ContinueButton->isHidden();
}

// What a user types into IP 1 to 4 and the port ('_' leaves a position empty).
using Entry = QStringList;
Entry entry(const char *a, const char *b, const char *c, const char *d, const char *port) {
    return {QString::fromLatin1(a), QString::fromLatin1(b), QString::fromLatin1(c),
            QString::fromLatin1(d), QString::fromLatin1(port)};
}

void typeEntry(TMainForm &f, const Entry &values) {
    if (values.isEmpty())
        return;
    TMaskEdit *fields[] = {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.port};
    for (int i = 0; i < 5; ++i)
        typeIntoField(fields[i], values.at(i));
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}
bool isGreen(QRgb pixel) {
    return qGreen(pixel) > 90 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}
bool isDark(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// How many pixels of the rendered window inside rect (window coordinates) are of a kind.
int pixels(TMainForm &f, const QRect &rect, bool (*kind)(QRgb)) {
    const QImage image = f.grab(rect).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += kind(image.pixel(x, y)) ? 1 : 0;
    return count;
}

QRect inWindow(const QWidget *w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// A user of the configuration screens: clicks an item on the comms screen,
// and before each Continue on the FTP screen types the next entry (the last
// again when they run out; an empty one types nothing).
class ScreenUser {
public:
    ScreenUser(InstallerRun &run, int item, QList<Entry> entries = {Entry()})
        : m_item(item), m_entries(std::move(entries)) {
        run.user->setHook([this](TMainForm &f) {
            if (onCommsScreen(f)) {
                if (onComms)
                    onComms(f);
                EXPECT_TRUE(clickOnTop(f.CommsSeln->button(m_item)));
                return false; // the user then clicks Continue
            }
            if (onFtpScreen(f)) {
                typeEntry(f, nextEntry());
                if (onFtp)
                    onFtp(f, ftpContinues);
                ++ftpContinues;
            }
            return false;
        });
    }
    std::function<void(TMainForm &)> onComms;
    // Called on each FTP screen after the typing, with the number of Continues before.
    std::function<void(TMainForm &, int)> onFtp;
    int ftpContinues = 0;

private:
    Entry nextEntry() {
        constexpr int kGiveUp = 30; // a screen that never lets go ends the test, not the machine
        if (ftpContinues >= kGiveUp) {
            ADD_FAILURE() << "the FTP screen took none of the entries";
            return entry("1", "1", "1", "1", "21");
        }
        return m_entries.at(std::min<int>(ftpContinues, int(m_entries.size()) - 1));
    }
    int m_item;
    QList<Entry> m_entries;
};

TMainForm &runScreens(InstallerRun &run, const QByteArray &script = kDemoScript) {
    run.folder.writeFile(QStringLiteral("Installer.cfg"), script);
    TMainForm &form = run.start();
    EXPECT_TRUE(run.waitFinished());
    return form;
}

QStringList iniLines(const InstallerRun &run) {
    QStringList lines = QString::fromUtf8(run.folder.readFile(QStringLiteral("Pellwick.ini")))
                            .split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace

TEST(Screens, commsScreen_theClickedItemIsTheLink) {
    InstallerRun run;
    ScreenUser user(run, 1);
    TMainForm &f = runScreens(run);
    EXPECT_EQ(f.CommsSeln->itemIndex(), 1);
    EXPECT_TRUE(f.CommsSeln->isHidden());
    EXPECT_TRUE(f.ContinueButton->isHidden());
    EXPECT_EQ(user.ftpContinues, 0);
    EXPECT_TRUE(iniLines(run).contains(QStringLiteral("Mode=1")));
}

TEST(Screens, commsScreen_continuedUnchanged_keepsTheStoredChoice) {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Pellwick.ini"), "[Comms Settings]\r\nMode=1\r\n");
    TMainForm &f = runScreens(run); // the user only clicks Continue
    EXPECT_EQ(f.CommsSeln->itemIndex(), 1);
}

TEST(Screens, helpLine_ofEachScreenIsItsOwnAndSeen) {
    InstallerRun run;
    ScreenUser user(run, 2);
    QStringList shown;
    const auto look = [&](TMainForm &f) {
        shown << f.HelpLabel->toPlainText();
        EXPECT_EQ(f.childAt(f.HelpPanel->geometry().center()), f.HelpLabel->viewport());
    };
    user.onComms = look;
    user.onFtp = [&](TMainForm &f, int) { look(f); };
    runScreens(run);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(
        shown.at(0),
        QStringLiteral("\nPlease select your communication method to the Toppy, and Windows type "
                       "if using direct USB connection, and click below to continue. Some "
                       "versions of Vista seem to work better with XP drivers, so Vista users "
                       "who have problems should try selecting \"XP\""))
        << "comms screen";
    EXPECT_EQ(shown.at(1),
              QStringLiteral("\nPlease select your FTP settings and click below to continue"))
        << "FTP screen";
}

TEST(Screens, ftpScreen_validEntries_passAtTheFirstContinue) {
    const QList<Entry> valid = {
        Entry(), // the defaults as they stand
        entry("192", "168", "1", "77", "21"),
        entry("-5", "+1", "0", "_7", "0"), // a sign, a blank and zero pass
    };
    for (const Entry &e : valid) {
        InstallerRun run;
        ScreenUser user(run, 2, {e});
        TMainForm &f = runScreens(run);
        EXPECT_EQ(user.ftpContinues, 1) << e.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.FtpSettings->isHidden());
        EXPECT_TRUE(f.FtpLabel->isHidden());
    }
}

// Each wrong entry holds the screen; the error line is then seen above the help line.
TEST(Screens, ftpScreen_wrongEntries_holdTheScreenWithTheErrorLineSeen) {
    const QList<Entry> attempts = {
        entry("256", "168", "1", "77", "21"),  entry("___", "168", "1", "77", "21"),
        entry("192", "+-", "1", "77", "21"),   entry("1-2", "168", "1", "77", "21"),
        entry("5_1", "168", "1", "77", "21"),  entry("192", "168", "1", "77", "____"),
        entry("192", "168", "1", "77", "2-1"), entry("10", "0", "0", "1", "2121"), // valid at last
    };
    InstallerRun run;
    ScreenUser user(run, 2, attempts);
    int errorSeen = 0;
    user.onFtp = [&](TMainForm &f, int before) {
        if (before == 0) {
            EXPECT_TRUE(f.FtpLabel->isHidden());
            return;
        }
        // Still on the screen after a wrong entry, with the error line on top.
        ASSERT_FALSE(f.FtpLabel->isHidden()) << "after attempt " << before;
        EXPECT_EQ(f.FtpLabel->text(), kFieldError);
        const QRect line = f.FtpLabel->geometry();
        EXPECT_EQ(f.childAt(line.center()), f.FtpLabel);
        // Red is the script's progress colour; the text row at the error
        // line's centre holds no help text, only the error's.
        const int row = f.FtpLabel->fontMetrics().height();
        const QRect textRow(line.left(), line.center().y() - row / 2, line.width(), row);
        EXPECT_GT(pixels(f, textRow, isRed), 20);
        if (before == 1)
            run.user->saveScreen(QStringLiteral("ftp-error"));
        ++errorSeen;
    };
    TMainForm &f =
        runScreens(run, "UseDemoMode\nProgressText=RGB(255,0,0)\nShowMessage: done [0]\n");
    EXPECT_EQ(user.ftpContinues, int(attempts.size()));
    EXPECT_EQ(errorSeen, int(attempts.size()) - 1);
    EXPECT_TRUE(f.FtpLabel->isHidden());
    EXPECT_TRUE(f.FtpSettings->isHidden());
}

TEST(Screens, ftpScreen_typingChoosesAddressOrHostName_andAWrongAddressStillHolds) {
    InstallerRun run;
    ScreenUser user(run, 2);
    QList<int> chosen;
    user.onFtp = [&](TMainForm &f, int before) {
        typeIntoField(f.IPA2, before == 0 ? QStringLiteral("999") : QStringLiteral("9"));
        chosen << f.ServerIDSeln->itemIndex();
        typeIntoField(f.ServerName, QStringLiteral("toppy.local")); // typed last: it decides
        chosen << f.ServerIDSeln->itemIndex();
    };
    TMainForm &f = runScreens(run);
    EXPECT_EQ(user.ftpContinues, 2); // the address was checked with the host name chosen
    EXPECT_EQ(chosen, (QList<int>{0, 1, 0, 1}));
    EXPECT_EQ(f.ftpServerText(), QStringLiteral("toppy.local"));
}

TEST(Screens, ftpScreen_typedFields_readBackAsTheyStand) {
    InstallerRun run;
    ScreenUser user(run, 2, {entry("10", "001", "1", "_9", "8080")});
    QString address;
    user.onFtp = [&](TMainForm &f, int) { address = f.ftpServerText(); };
    runScreens(run);
    EXPECT_EQ(address, QStringLiteral("10.1.1.9")); // leading zeros and blanks go
    // Stored as the fields hold them: a leading blank stays, the blanks after the last digit go.
    const platform::IniFile ini(run.folder.filePath(QStringLiteral("Pellwick.ini")));
    const struct {
        const char *key, *value;
    } stored[] = {{"IP Field 1", "10"}, {"IP Field 2", "001"}, {"IP Field 3", "1"},
                  {"IP Field 4", " 9"}, {"Port", "8080"}};
    for (const auto &s : stored)
        EXPECT_EQ(ini.readString(QStringLiteral("FTP Settings"), QString::fromLatin1(s.key), QString()),
                  QString::fromLatin1(s.value))
            << s.key;
}

// Tab from the host name into the port, which holds four digits: the shorter
// port typed is the whole port, shown, stored and handed to the log-on.
TEST(Screens, ftpScreen_portEnteredByTab_takesAShorterPortWhole) {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Pellwick.ini"), "[FTP Settings]\r\nPort=2121\r\n");
    ScreenUser user(run, 2);
    QString shown, value;
    user.onFtp = [&](TMainForm &f, int) {
        clickOnTop(f.ServerName);
        testsupport::pressOnFocused(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.port);
        testsupport::typeOnFocused(QStringLiteral("80"));
        shown = f.port->displayText();
        value = f.port->text().trimmed(); // as the log-on reads it
    };
    TMainForm &f = runScreens(run);
    EXPECT_EQ(user.ftpContinues, 1);
    EXPECT_EQ(shown, QStringLiteral("80__"));
    EXPECT_EQ(value, QStringLiteral("80"));
    EXPECT_EQ(f.ServerIDSeln->itemIndex(), 0); // the host name was only passed through
    EXPECT_TRUE(iniLines(run).contains(QStringLiteral("Port=80")));
}

TEST(Screens, ftpScreen_coloursAreTheirOwn_andCoverTheDemonstrationLabel) {
    InstallerRun run;
    ScreenUser user(run, 2);
    int demoRedOnComms = 0;
    user.onComms = [&](TMainForm &f) {
        demoRedOnComms = pixels(f, f.DemoLabel->geometry(), isRed);
        EXPECT_GT(pixels(f, inWindow(f.CommsSeln->button(0)), isGreen), 20); // the progress colour
    };
    user.onFtp = [&](TMainForm &f, int) {
        run.user->saveScreen(QStringLiteral("ftp-colours"));
        EXPECT_EQ(pixels(f, f.DemoLabel->geometry(), isRed), 0);
        // The host name keeps its own colour, the fields are black, the labels
        // take the progress colour.
        EXPECT_EQ(pixels(f, inWindow(f.ServerName), isGreen), 0);
        EXPECT_GT(pixels(f, inWindow(f.ServerName), isDark), 20);
        EXPECT_EQ(pixels(f, inWindow(f.IPA1), isGreen), 0);
        EXPECT_GT(pixels(f, inWindow(f.IPA1), isDark), 20);
        EXPECT_GT(pixels(f, inWindow(f.Label1), isGreen), 20);
    };
    runScreens(run, "UseDemoMode\nProgressText=RGB(0,160,0)\nShowMessage: done [0]\n");
    EXPECT_GT(demoRedOnComms, 100); // the label is there to be covered
    EXPECT_EQ(user.ftpContinues, 1);
}

namespace {
// The columns of a rendered field's text area, as runs [first, last] of
// columns that hold ink (the fields' text is black).
QList<std::pair<int, int>> inkRuns(const QImage &image, const QRect &area) {
    QList<std::pair<int, int>> runs;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else if (ink)
            runs.append({x, x});
    }
    return runs;
}

// Where a line edit draws its text, and clips it.
QRect textArea(const QLineEdit *field) {
    QStyleOptionFrame frame;
    frame.initFrom(field);
    frame.rect = field->rect();
    frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
    frame.state |= QStyle::State_Sunken;
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
}
} // namespace

// The default password shows one whole mask character for each of its
// characters, the last one inside the field, in a character of the field's own font.
TEST(Screens, ftpScreen_defaultPassword_showsEveryMaskWhole) {
    InstallerRun run;
    ScreenUser user(run, 2);
    QList<std::pair<int, int>> glyphs;
    QRect area;
    qsizetype length = 0;
    QChar mask;
    user.onFtp = [&](TMainForm &f, int) {
        ASSERT_FALSE(f.Password->hasFocus()); // no cursor among the glyphs
        length = f.Password->text().size();
        area = textArea(f.Password);
        glyphs = inkRuns(f.Password->grab().toImage(), area);
        mask = QChar(f.Password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                    nullptr, f.Password));
        EXPECT_TRUE(QRawFont::fromFont(f.Password->font()).supportsCharacter(mask));
    };
    runScreens(run);
    ASSERT_EQ(user.ftpContinues, 1);
    ASSERT_EQ(glyphs.size(), length) << "mask character U+" << std::hex << int(mask.unicode());
    // Placed at fractions of a pixel, whole glyphs differ by one column at most.
    int widest = 0;
    for (const auto &[first, last] : glyphs)
        widest = std::max(widest, last - first + 1);
    for (const auto &[first, last] : glyphs)
        EXPECT_GE(last - first + 1, widest - 1) << "the glyph at " << first << " is cut short";
    EXPECT_LT(glyphs.last().second, area.right()) << "ends at the field's right edge";
}

// Texts longer than their field, from the settings file (a password in clear
// there too), show from their start, and so do the defaults: the field looks
// as it does once the user has pressed Home in it.
TEST(Screens, ftpScreen_longTextsShowFromTheirStart) {
    for (const bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "from the settings file" : "the defaults");
        InstallerRun run;
        if (withSettings)
            run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                                 "[FTP Settings]\r\n"
                                 "Server Name=recorder-in-the-living-room.home.example.org\r\n"
                                 "Username=someone-with-a-long-name\r\n"
                                 "Password=a-password-far-longer-than-its-field\r\n");
        ScreenUser user(run, 2);
        QStringList seenFromTheEnd;
        user.onFtp = [&](TMainForm &f, int) {
            const std::pair<const char *, QLineEdit *> fields[] = {
                {"ServerName", f.ServerName}, {"UserName", f.UserName}, {"Password", f.Password}};
            for (const auto &[name, field] : fields) {
                ASSERT_FALSE(field->hasFocus()); // no cursor to blink between the pictures
                const QImage shown = field->grab().toImage();
                QTest::keyClick(field, Qt::Key_Home);
                if (field->grab().toImage() != shown)
                    seenFromTheEnd << QString::fromLatin1(name);
            }
        };
        runScreens(run);
        EXPECT_EQ(user.ftpContinues, 1);
        EXPECT_EQ(seenFromTheEnd, QStringList());
    }
}

// A size request below the window's smallest, as another program or the window
// system makes it, on each screen with a Continue button: the window takes its
// smallest height, every control stands where the layout puts it for that
// height, and a click on Continue carries the run on.
TEST(Screens, sizeRequestBelowTheSmallest_leavesContinueWhereTheLayoutPutsIt) {
    struct Screen {
        const char *name;
        const char *storedMode; // the link the settings file holds
        bool (*shown)(const TMainForm &);
    };
    const Screen screens[] = {{"comms screen", "Mode=1", onCommsScreen},
                              {"FTP screen", "Mode=2", onFtpScreen}};
    for (const Screen &screen : screens) {
        for (const QSize request : {QSize(690, 300), QSize(600, 400)}) {
            const std::string what = std::string(screen.name) + ", a request of " +
                                     std::to_string(request.width()) + " x " +
                                     std::to_string(request.height());
            InstallerRun run;
            run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                                 QByteArray("[Comms Settings]\r\n") + screen.storedMode + "\r\n");
            bool requested = false;
            bool looked = false;
            run.user->setHook([&](TMainForm &f) {
                if (looked || !screen.shown(f))
                    return false;
                if (!requested) {
                    f.windowHandle()->resize(request); // the window system's size, not Qt's
                    requested = true;
                    return true;
                }
                if (f.height() != f.minimumHeight() || f.width() != request.width())
                    return true; // not yet at its size
                looked = true;
                const QPushButton *b = f.ContinueButton;
                EXPECT_EQ(b->pos(), QPoint((f.OuterWidth() - b->width()) / 2, f.OuterHeight() - 70))
                    << what;
                EXPECT_EQ(f.childAt(b->geometry().center()), b) << what;
                EXPECT_GT(f.FtpLabel->height(), 0) << what;
                EXPECT_EQ(f.HelpPanel->width(), f.OuterWidth() - 8) << what;
                return false; // the user clicks Continue, and fails the test if it lies covered
            });
            const TMainForm &f = runScreens(run);
            EXPECT_TRUE(looked) << what;
            EXPECT_TRUE(f.ContinueButton->isHidden()) << what << ": the run went on";
            EXPECT_TRUE(iniLines(run).contains(QString::fromLatin1(screen.storedMode))) << what;
        }
    }
}
