// Processor time while the window waits for the user: the splash left
// unanswered for 10 s, then the abort question left unanswered for 10 s.
#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Measures the processor time of the next 10 s of real time, from inside the engine's wait.
void measure(const char *what, const std::function<void()> &then)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(10000, [=] {
        const double share = (cpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
        std::printf("%s: %.3f %% of one core (goal < 1 %%)\n", what, share * 100.0);
        std::fflush(stdout);
        then();
    });
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(folder.filePath(QStringLiteral("Splash.jpg")), "JPG");

    TMainForm form(folder.filePath(QStringLiteral("Pellwix")), {});
    form.show();
    QTimer poll;
    bool started = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (started || form.StartLabel->isHidden())
            return;
        started = true;
        poll.stop();
        measure("splash unanswered", [&] {
            form.close(); // refused: the abort question shows
            measure("abort question unanswered", [] { std::_Exit(0); });
        });
    });
    poll.start(50);
    return app.exec();
}
