// The anchor of bench_window_start: a small Qt Widgets program, built as the
// installer is, whose window has a title label, a line of text and a push button.
#include "bench/FirstPaint.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Anchor"));
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLabel(QStringLiteral("Unknown TAP"));
    QFont big = title->font();
    big.setPixelSize(35);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(
        new QLabel(QStringLiteral("Please select your FTP settings and click below to continue")));
    layout->addWidget(new QPushButton(QStringLiteral("Click Here To Continue")));
    window.resize(696, 456);
    return bench::showUntilPainted(app, window);
}
