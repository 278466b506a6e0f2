// The program's window under a window manager (openbox) whose frame arrives
// after the program set its outer size, and with no window manager at all:
// each window ends with the client area that its outer size leaves.
#include "tests/support/PictureBytes.h"
#include "tests/support/TempInstallerFolder.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <optional>
#include <string>

using testsupport::TempInstallerFolder;
using testsupport::WindowManager;
using testsupport::XServer;

namespace {

// What a start of the program sets its window's outer size by.
struct Start {
    const char *what;
    QByteArray script; // empty: no script, the run ends at once at the default size
    QSize splash;      // a splash picture of this size, which the window waits on
    QSize outer;       // the outer size the window is to have
};

const Start kDefault{"the default size", {}, {}, {700, 480}};
const Start kWidth{"a script's Width:", "Width: 900\nMsgTime: 0\n", {}, {900, 480}};
const Start kSplash{"the splash picture", {}, {400, 300}, {404, 325}};

// One start of the program in an installation folder of its own.
class Program {
public:
    Program(const XServer &x, const Start &start) : m_start(start) {
        EXPECT_TRUE(m_folder.copyFromBinDir(QStringLiteral("Pellwix")));
        QFile::setPermissions(m_folder.filePath(QStringLiteral("Pellwix")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        if (!start.script.isEmpty())
            m_folder.writeFile(QStringLiteral("Installer.cfg"), start.script);
        if (start.splash.isValid())
            m_folder.writeFile(QStringLiteral("Splash.jpg"), testsupport::pictureBytes(start.splash));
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
    // The program's window, none while it shows none.
    std::optional<XServer::ClientWindow> window(const XServer &x) const {
        if (!m_window)
            m_window = x.shownWindow(m_process.processId()); // the same window all its life
        if (!m_window)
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

// The client area a window of that outer size has inside the frame its
// window manager announces; with none, the outer size itself.
QSize clientFor(QSize outer, const XServer::ClientWindow &w) {
    return outer.shrunkBy(w.frame);
}

// Whether the window is at the client size its outer size leaves; framed:
// only once the window manager framed it.
bool atItsSize(const XServer &x, const Program &p, bool framed) {
    const auto w = p.window(x);
    return w && w->framed == framed && (!framed || !w->frame.isNull()) &&
           w->size == clientFor(p.start().outer, *w);
}

// Waits (bounded) until every window is at its size, then watches them a
// while: each stays there (a window that swings between two sizes does not),
// and that is the size it ends with.
void expectEndAtTheirSizes(const XServer &x, const std::list<Program> &programs, bool framed) {
    QElapsedTimer clock;
    clock.start();
    const auto all = [&] {
        for (const Program &p : programs)
            if (!atItsSize(x, p, framed))
                return false;
        return true;
    };
    while (!all() && clock.elapsed() < 20000) // a loaded machine starts them slowly
        QTest::qWait(20);
    for (int look = 0; look < 16 && all(); ++look)
        QTest::qWait(25);
    for (const Program &p : programs) {
        const auto w = p.window(x);
        ASSERT_TRUE(w) << p.start().what << ": no window shown";
        EXPECT_EQ(w->framed, framed) << p.start().what;
        if (framed) {
            EXPECT_FALSE(w->frame.isNull()) << p.start().what << ": no frame announced";
        }
        EXPECT_EQ(text(w->size), text(clientFor(p.start().outer, *w)))
            << p.start().what << ", frame " << w->frame.left() << " " << w->frame.top() << " "
            << w->frame.right() << " " << w->frame.bottom();
    }
}

class FramedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (./dev installs it)";
        if (!WindowManager::installed())
            GTEST_SKIP() << "openbox is not installed (./dev installs it)";
        ASSERT_TRUE(x.start()) << x.failure().toStdString();
    }

    XServer x;
    WindowManager wm;
    std::list<Program> programs;
};

} // namespace

// Started with no window manager, every window is its outer size; openbox,
// started once they show, frames them all, and each takes its outer size again.
TEST_F(FramedWindow, frameArrivingLate_everyWindowEndsAtItsOuterSize) {
    for (const Start *s : {&kDefault, &kDefault, &kDefault, &kDefault, &kWidth, &kWidth, &kSplash,
                           &kSplash})
        programs.emplace_back(x, *s);
    expectEndAtTheirSizes(x, programs, false); // no window manager: no frame
    ASSERT_TRUE(wm.start(x)) << wm.failure().toStdString();
    expectEndAtTheirSizes(x, programs, true);
}

// Openbox taking over while the programs are still starting: some windows
// are framed before the program sets its size, some while, some after.
TEST_F(FramedWindow, frameArrivingDuringTheStart_everyWindowEndsAtItsOuterSize) {
    const Start *starts[] = {&kDefault, &kWidth, &kSplash, &kDefault, &kDefault,
                             &kWidth,   &kSplash, &kDefault};
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        programs.emplace_back(x, *starts[i]);
        if (i == 2) {
            ASSERT_TRUE(wm.start(x)) << wm.failure().toStdString();
        }
    }
    expectEndAtTheirSizes(x, programs, true);
}
