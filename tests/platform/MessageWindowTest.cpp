/*
 * Checks a window that exists for its messages: they arrive by send, by post or from a timer, and
 * go to one procedure. A send runs the procedure at once and returns its result, while a post
 * waits until the GUI thread handles its events. The same ways in are open through a plain handle
 * with function pointers, which may also post from other threads. The fixture's procedure records
 * each message, and the tests compare these records.
 */
#include "platform/win/MessageWindow.h"
#include "platform/core/ErrorReport.h"
#include "platform/core/Waits.h"
#include "tests/support/FastClock.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::MessageWindow;
using platform::WindowMessage;

namespace {
// The device fields are copies, because the record behind lParam need not outlive the handling of
// its message.
struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::string deviceName;
    uint32_t deviceType = 0;
    bool onGuiThread;
};

class MessageWindowTest : public ::testing::Test {
protected:
    // Declared before the window because the window's procedure writes to it. Members are
    // destroyed in reverse order, so the window goes first and cannot reach a list that is already
    // gone.
    std::vector<Seen> seen;
    MessageWindow window{[this](WindowMessage &m) {
        Seen s{m.message, m.wParam,
               m.lParam,  {},
               0,         QThread::currentThread() == QCoreApplication::instance()->thread()};
        // lParam is a pointer for this one message only. For others it is a plain number, such as
        // the 1 posted in the tests below, and must not be dereferenced.
        if (m.message == PW_WM_DEVICECHANGE && m.lParam) {
            const auto *record = reinterpret_cast<const PwDeviceBroadcast *>(m.lParam);
            s.deviceName = record->name;
            s.deviceType = record->deviceType;
        }
        seen.push_back(s);
        // The result depends on the input, so an answer can be told from a fixed value: sending 21
        // gives 42.
        m.result = intptr_t(m.wParam) * 2;
    }};

    bool waitForCount(size_t count) {
        return platform::waitUntilOrTimeout([&] { return seen.size() >= count; }, 10.0);
    }
};
} // namespace

TEST_F(MessageWindowTest, send_isHandledBeforeItReturns) {
    EXPECT_EQ(window.send(PW_WM_COMMAND, 21, 0), 42);
    ASSERT_EQ(seen.size(), 1u);
    // The library's way in, through the handle, does the same.
    PwWindow *handle = window.handle();
    EXPECT_EQ(handle->magic, uint32_t(PW_WINDOW_MAGIC));
    EXPECT_EQ(handle->send(handle, PW_WM_COMMAND, 5, 0), 10);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MessageWindowTest, postFromAnotherThread_isHandledLaterOnTheGuiThread) {
    PwWindow *handle = window.handle();
    // The thread has ended before the next line runs. The list is still empty then, because
    // posting merely queues the messages and this thread has not handled events yet.
    std::thread([handle] {
        for (uintptr_t i = 0; i < 3; ++i)
            EXPECT_EQ(handle->post(handle, PW_WM_COMMAND, 4000 + i, 1), 1);
    }).join();
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(waitForCount(3));
    for (uintptr_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].wParam, 4000 + i);
        EXPECT_EQ(seen[i].lParam, 1);
        EXPECT_TRUE(seen[i].onGuiThread);
    }
}

TEST_F(MessageWindowTest, sendFromAnotherThread_isRefused) {
    PwWindow *handle = window.handle();
    // Starts at -1 so that the 0 is known to come from the call. Had the procedure run, the answer
    // would have been 2.
    intptr_t result = -1;
    std::thread([&] { result = handle->send(handle, PW_WM_COMMAND, 1, 0); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageWindowTest, deviceChange_recordLivesUntilHandled) {
    PwWindow *handle = window.handle();
    {
        std::string name = "\\\\?\\USB#VID_11DB&PID_1000#1";
        EXPECT_EQ(handle->postDeviceChange(handle, PW_DBT_DEVICEARRIVAL,
                                           PW_DBT_DEVTYP_DEVICEINTERFACE, name.c_str()),
                  1);
        // Overwrites the characters in place. If the window had kept only the pointer, the name
        // read later would be all x.
        name.assign(name.size(), 'x'); // the poster's text is gone before the message is handled
    }
    ASSERT_TRUE(waitForCount(1));
    EXPECT_EQ(seen[0].message, uint32_t(PW_WM_DEVICECHANGE));
    EXPECT_EQ(seen[0].wParam, uintptr_t(PW_DBT_DEVICEARRIVAL));
    EXPECT_EQ(seen[0].deviceType, uint32_t(PW_DBT_DEVTYP_DEVICEINTERFACE));
    EXPECT_EQ(seen[0].deviceName, "\\\\?\\USB#VID_11DB&PID_1000#1");
}

TEST_F(MessageWindowTest, timers_tickByIdUntilKilled) {
    testsupport::FastClock fast(100.0);
    ASSERT_TRUE(window.setTimer(1, 1000));
    ASSERT_TRUE(window.setTimer(7, 500));
    EXPECT_EQ(window.timerPeriod(1), 1000);
    EXPECT_TRUE(window.hasTimer(7));
    // Two ticks of each timer are asked for, which shows that a timer repeats, and that both run
    // side by side under their own ids.
    ASSERT_TRUE(platform::waitUntilOrTimeout(
        [&] {
            int ones = 0, sevens = 0;
            for (const Seen &s : seen) {
                ones += s.message == PW_WM_TIMER && s.wParam == 1;
                sevens += s.message == PW_WM_TIMER && s.wParam == 7;
            }
            return ones >= 2 && sevens >= 2;
        },
        60.0));
    EXPECT_TRUE(window.killTimer(1));
    EXPECT_TRUE(window.killTimer(7));
    // Killing a timer a second time gives false, as there is none left with that id.
    EXPECT_FALSE(window.killTimer(7));
    EXPECT_FALSE(window.hasTimer(1));
    // Both timers are dead by now, so the count must stand still, even for ticks that were already
    // due when they were killed.
    const size_t ticks = seen.size();
    platform::waitFor(3.0);
    EXPECT_EQ(seen.size(), ticks);
}

TEST(MessageWindow, handleOfADestroyedWindow_answersZeroAndDropsPosts) {
    int handled = 0;
    auto window = std::make_unique<MessageWindow>([&](WindowMessage &) { ++handled; });
    PwWindow *handle = window->handle();
    // The post is accepted while the window lives but not yet handled. Destroying the window must
    // drop it, or the procedure would run after its owner is gone.
    EXPECT_TRUE(platform::postMessage(handle, PW_WM_COMMAND, 1, 0));
    window.reset();
    platform::processPendingEvents();
    EXPECT_EQ(handled, 0);
    // The handle is used after its window is gone, so what it points to has to stay valid longer
    // than the window and answer with 0.
    EXPECT_EQ(handle->post(handle, PW_WM_COMMAND, 1, 0), 0);
    EXPECT_EQ(handle->send(handle, PW_WM_COMMAND, 1, 0), 0);
    EXPECT_EQ(handle->postDeviceChange(handle, PW_DBT_DEVICEARRIVAL, 5, "x"), 0);
    EXPECT_FALSE(platform::postMessage(nullptr, PW_WM_COMMAND, 1, 0));
}

TEST(MessageWindow, exceptionInTheProcedure_isReportedNotPassedOn) {
    // The recorded errors are shared by the whole process, so they are cleared before the test and
    // again after it.
    platform::ErrorReport::clearRecorded();
    MessageWindow window([](WindowMessage &) { throw std::runtime_error("procedure failed"); });
    EXPECT_NO_THROW(window.send(PW_WM_COMMAND, 1, 0));
    EXPECT_TRUE(platform::postMessage(window.handle(), PW_WM_COMMAND, 1, 0));
    platform::processPendingEvents();
    // One report comes from the send and one from the post. In neither case may the exception
    // reach the caller or the event loop.
    EXPECT_EQ(platform::ErrorReport::recorded(), QStringList({QStringLiteral("procedure failed"),
                                                              QStringLiteral("procedure failed")}));
    platform::ErrorReport::clearRecorded();
}
