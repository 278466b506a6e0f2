#pragma once
// The child side of bench_window_start: shows a window and, once it has been
// painted, prints "shown <platform> <peak KiB>" and ends; a window that is
// never painted ends the child with a message and exit code 3.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace bench {

inline constexpr char kShown[] = "shown ";
inline constexpr int kPaintTimeoutMs = 15000;

inline long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the paint has reached the screen.
            QTimer::singleShot(0, [] {
                std::printf("%s%s %ld\n", kShown, qPrintable(QGuiApplication::platformName()),
                            peakKilobytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

// Shows the window as the program does and runs until its first paint.
inline int showUntilPainted(QApplication &app, QWidget &window) {
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    window.activateWindow();
    QTimer::singleShot(kPaintTimeoutMs, [] {
        std::fprintf(stderr, "no window was painted on the platform \"%s\"\n",
                     qPrintable(QGuiApplication::platformName()));
        std::_Exit(3);
    });
    return app.exec();
}

} // namespace bench
