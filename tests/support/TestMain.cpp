// Test main: every test program runs on Qt's offscreen platform with a private
// runtime folder, Qt's test paths, and error reports recorded instead of shown.
#include "platform/core/ErrorReport.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
QtMessageHandler g_qtHandler = nullptr;

// The offscreen platform has no window manager to pass a window's smallest
// size to, and says so for every window: only that line is dropped.
void withoutSizeHintNotice(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A death test's child is this program run again; it keeps its parent's
    // runtime folder, since it ends without removing one of its own.
    const bool deathTestChild = std::any_of(argv, argv + argc, [](const char *arg) {
        return std::strncmp(arg, "--gtest_internal_run_death_test", 31) == 0;
    });
    QTemporaryDir runtimeDir(QDir::tempPath() + QStringLiteral("/pellwick-xdg-XXXXXX"));
    if (deathTestChild)
        runtimeDir.remove();
    else if (runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    QStandardPaths::setTestModeEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the program, so a child starts with a clean Qt state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    g_qtHandler = qInstallMessageHandler(withoutSizeHintNotice);
    QApplication app(argc, argv);
    platform::ErrorReport::setRecording(true);
    return RUN_ALL_TESTS();
}
