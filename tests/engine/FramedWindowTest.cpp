// The program's window on a private X server, under each of several window
// managers and under none: its client area is its outer size less the design
// frame of 4 x 25, whatever frame a window manager draws around it and
// whenever that frame arrives; maximised and full screen are kept and taken
// back to the size before; a size asked of it stays, and one below its
// smallest gives the smallest, where Continue still carries the run on.
#include "tests/support/PictureBytes.h"
#include "tests/support/TempInstallerFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>
#include <list>
#include <optional>
#include <string>

using testsupport::TempInstallerFolder;
using testsupport::WindowManager;
using testsupport::XServer;

namespace {

constexpr QSize kDesignFrame{4, 25};
constexpr QSize kScreen{1024, 768}; // the X server's, as XServer starts it

// What a start of the program sets its window's outer size by.
struct Start {
    const char *what;
    QByteArray script; // empty: no script, the run ends at once at the default size
    QSize splash;      // a splash picture of this size, which the window waits on
    QSize client;      // the client area the window is to have
};

const Start kDefault{"the default size", {}, {}, QSize(700, 480) - kDesignFrame};
const Start kWidth{"a script's Width:", "Width: 900\nMsgTime: 0\n", {}, QSize(900, 480) - kDesignFrame};
const Start kSplash{"the splash picture", {}, {400, 300}, {400, 300}};
// The configuration screens, then a run that needs no recorder.
const Start kScreens{"the configuration screens", "UseDemoMode\nShowMessage: done [0]\n", {},
                     QSize(700, 480) - kDesignFrame};

// One start of the program in an installation folder of its own.
class Program {
public:
    Program(const XServer &x, const Start &start, const QByteArray &settings = {})
        : m_start(start) {
        EXPECT_TRUE(m_folder.copyFromBinDir(QStringLiteral("Pellwix")));
        QFile::setPermissions(m_folder.filePath(QStringLiteral("Pellwix")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        if (!start.script.isEmpty())
            m_folder.writeFile(QStringLiteral("Installer.cfg"), start.script);
        if (start.splash.isValid())
            m_folder.writeFile(QStringLiteral("Splash.jpg"), testsupport::pictureBytes(start.splash));
        if (!settings.isEmpty())
            m_folder.writeFile(QStringLiteral("Pellwick.ini"), settings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x.display());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(QDir::tempPath());
        m_process.start(m_folder.filePath(QStringLiteral("Pellwix")), {});
        EXPECT_TRUE(m_process.waitForStarted(10000)) << start.what;
    }
    ~Program() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    const Start &start() const { return m_start; }
    const TempInstallerFolder &folder() const { return m_folder; }
    // The program's window, 0 while it shows none.
    unsigned long id(const XServer &x) const {
        if (!m_window)
            m_window = x.shownWindow(m_process.processId()); // the same window all its life
        return m_window;
    }
    // The window as the X server has it, none while it is not shown.
    std::optional<XServer::ClientWindow> window(const XServer &x) const {
        if (!id(x))
            return std::nullopt;
        const XServer::ClientWindow w = x.clientWindow(m_window);
        return w.shown ? std::optional(w) : std::nullopt;
    }

private:
    TempInstallerFolder m_folder;
    QProcess m_process;
    Start m_start;
    mutable unsigned long m_window = 0;
};

std::string text(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// Waits (bounded) until every window is shown at its client size (framed: in
// a window manager's frame), then watches them a while: each stays there (a
// window that swings between two sizes does not), and that is the size it ends with.
using Expected = std::list<std::pair<const Program *, QSize>>;
void expectEndAt(const XServer &x, const Expected &expected, bool framed) {
    const auto atItsSize = [&](const Program &p, QSize size) {
        const auto w = p.window(x);
        return w && w->framed == framed && w->size == size;
    };
    const auto all = [&] {
        for (const auto &[p, size] : expected)
            if (!atItsSize(*p, size))
                return false;
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    while (!all() && clock.elapsed() < 20000) // a loaded machine starts them slowly
        QTest::qWait(20);
    for (int look = 0; look < 16 && all(); ++look)
        QTest::qWait(25);
    for (const auto &[p, size] : expected) {
        const auto w = p->window(x);
        ASSERT_TRUE(w) << p->start().what << ": no window shown";
        EXPECT_EQ(w->framed, framed) << p->start().what;
        EXPECT_EQ(text(w->size), text(size))
            << p->start().what << ", frame " << w->frame.left() << " " << w->frame.top() << " "
            << w->frame.right() << " " << w->frame.bottom();
    }
}
void expectEndAt(const XServer &x, const Program &p, QSize size, bool framed) {
    expectEndAt(x, Expected{{&p, size}}, framed);
}
void expectEndAtTheirSizes(const XServer &x, const std::list<Program> &programs, bool framed) {
    Expected expected;
    for (const Program &p : programs)
        expected.emplace_back(&p, p.start().client);
    expectEndAt(x, expected, framed);
}

// Where the program runs: under a window manager, or none.
struct Desktop {
    const char *name;
    std::optional<WindowManager::Kind> manager;
};

void PrintTo(const Desktop &desktop, std::ostream *os) { *os << desktop.name; }

class WindowUnderManager : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        if (!XServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (./dev installs it)";
        if (managed() && !WindowManager::installed(*GetParam().manager))
            GTEST_SKIP() << GetParam().name << " is not installed (./dev installs it)";
        ASSERT_TRUE(x.start()) << x.failure().toStdString();
    }
    bool managed() const { return GetParam().manager.has_value(); }
    void startManager() {
        if (managed()) {
            ASSERT_TRUE(wm.start(x)) << wm.failure().toStdString();
        }
    }
    // The smallest client height the window allows once past the splash, as it
    // tells the window system (WM_NORMAL_HINTS).
    int smallestHeight(const Program &p) const { return x.clientWindow(p.id(x)).minimumSize.height(); }

    XServer x;
    WindowManager wm{GetParam().manager.value_or(WindowManager::Kind::Openbox)};
    std::list<Program> programs;
};

std::string desktopName(const ::testing::TestParamInfo<Desktop> &info) { return info.param.name; }

} // namespace

// Under a window manager there from the start: each window has from the start
// the client area that its outer size leaves inside the design frame.
TEST_P(WindowUnderManager, startedUnderIt_everyWindowHasTheClientOfItsOuterSize) {
    startManager();
    for (const Start *s : {&kDefault, &kWidth, &kSplash, &kDefault, &kWidth, &kSplash})
        programs.emplace_back(x, *s);
    expectEndAtTheirSizes(x, programs, managed());
}

// Started with no window manager, every window has its client size; the window
// manager, started once they show (or while some still start), frames them
// all and changes none of those sizes.
TEST_P(WindowUnderManager, arrivingLate_changesNoWindowsSize) {
    if (!managed())
        GTEST_SKIP() << "no window manager to arrive";
    for (const Start *s : {&kDefault, &kWidth, &kSplash})
        programs.emplace_back(x, *s);
    expectEndAtTheirSizes(x, programs, false);
    for (const Start *s : {&kDefault, &kWidth, &kSplash})
        programs.emplace_back(x, *s);
    startManager();
    expectEndAtTheirSizes(x, programs, true);
}

// Maximised and full screen through the window manager: the window keeps the
// state's size, and returns to its size before when the state is taken back.
TEST_P(WindowUnderManager, maximiseAndFullScreen_areKept_andTakenBackToTheSizeBefore) {
    if (!managed())
        GTEST_SKIP() << "no window manager to maximise the window";
    startManager();
    const Program &p = programs.emplace_back(x, kDefault);
    expectEndAt(x, p, kDefault.client, true);

    const QList<QByteArray> maximised{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
    x.requestStates(p.id(x), true, maximised);
    QElapsedTimer clock;
    clock.start();
    while (x.clientWindow(p.id(x)).size == kDefault.client && clock.elapsed() < 20000)
        QTest::qWait(20);
    const QSize maximisedSize = x.clientWindow(p.id(x)).size;
    // The work area less the frame: the screen's width less a side or two.
    EXPECT_GT(maximisedSize.width(), kScreen.width() - 12) << text(maximisedSize);
    EXPECT_GT(maximisedSize.height(), kDefault.client.height() + 200) << text(maximisedSize);
    expectEndAt(x, p, maximisedSize, true);
    for (const QByteArray &state : maximised)
        EXPECT_TRUE(x.states(p.id(x)).contains(state)) << state.constData() << " taken back";
    x.requestStates(p.id(x), false, maximised);
    expectEndAt(x, p, kDefault.client, true);

    x.requestStates(p.id(x), true, {"_NET_WM_STATE_FULLSCREEN"});
    expectEndAt(x, p, kScreen, true);
    EXPECT_TRUE(x.states(p.id(x)).contains("_NET_WM_STATE_FULLSCREEN"));
    x.requestStates(p.id(x), false, {"_NET_WM_STATE_FULLSCREEN"});
    expectEndAt(x, p, kDefault.client, true);

    // Back in its normal state, the window keeps its smallest height again
    // (fluxbox deletes the state property rather than empty it).
    x.requestSize(p.id(x), QSize(690, 300));
    expectEndAt(x, p, QSize(690, smallestHeight(p)), true);
}

// Sizes asked of the window, as another program asks them (xdotool windowsize):
// one below the smallest gives the smallest height; any other stays, also when
// the window manager takes the decorations away and brings them back.
TEST_P(WindowUnderManager, sizesAsked_belowTheSmallestGiveTheSmallest_othersStay) {
    startManager();
    const Program &p = programs.emplace_back(x, kDefault);
    expectEndAt(x, p, kDefault.client, managed());
    const int smallest = smallestHeight(p);
    EXPECT_GT(smallest, 400);
    EXPECT_LT(smallest, kDefault.client.height());

    for (const QSize asked : {QSize(690, 300), QSize(600, 400)}) {
        x.requestSize(p.id(x), asked);
        expectEndAt(x, p, QSize(asked.width(), smallest), managed());
    }
    const QSize usersSize(798, 555);
    x.requestSize(p.id(x), usersSize);
    expectEndAt(x, p, usersSize, managed());
    if (managed()) {
        for (const bool decorated : {false, true}) {
            x.setDecorated(p.id(x), decorated);
            expectEndAt(x, p, usersSize, true);
        }
    }
}

// On each screen with a Continue button, a size asked below the smallest: the
// window takes its smallest height, and a click where the layout puts Continue
// for that height carries the run on to the settings file it writes after the
// screens (the FTP screen is reached through the comms screen's Continue).
TEST_P(WindowUnderManager, continueAtTheSmallest_carriesTheRunOn) {
    startManager();
    const struct {
        const char *screen;
        QByteArray storedMode;
    } screens[] = {{"comms screen", "Mode=0"}, {"FTP screen", "Mode=2"}};
    for (const auto &s : screens) {
        const Program &p = programs.emplace_back(
            x, kScreens,
            "[Comms Settings]\r\n" + s.storedMode +
                "\r\n[FTP Settings]\r\nIP Field 1=127\r\nIP Field 2=0\r\nIP Field 3=0\r\nIP Field 4=1\r\n");
        expectEndAt(x, p, kScreens.client, managed());
        const QSize asked(690, 300);
        x.requestSize(p.id(x), asked);
        const int smallest = smallestHeight(p);
        expectEndAt(x, p, QSize(asked.width(), smallest), managed());

        // Continue, 217 x 31, centred, its top 70 above the outer bottom.
        const QSize outer = QSize(asked.width(), smallest) + kDesignFrame;
        const QPoint continueCentre((outer.width() - 217) / 2 + 108, outer.height() - 70 + 15);
        const QString settings = p.folder().filePath(QStringLiteral("Pellwick.ini"));
        const auto written = [&] {
            QFile file(settings);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("[Intro]");
        };
        QElapsedTimer clock;
        clock.start();
        // A click before the screen shows, or on the comms screen before the
        // FTP screen, takes the next click to go on.
        while (!written() && clock.elapsed() < 20000) {
            EXPECT_TRUE(x.click(p.id(x), continueCentre));
            QTest::qWait(150);
        }
        EXPECT_TRUE(written()) << s.screen << ": the run did not go on past it";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowUnderManager,
                         ::testing::Values(Desktop{"none", std::nullopt},
                                           Desktop{"openbox", WindowManager::Kind::Openbox},
                                           Desktop{"fluxbox", WindowManager::Kind::Fluxbox},
                                           Desktop{"icewm", WindowManager::Kind::Icewm}),
                         desktopName);
