// The FTP screen after a wrong entry, as rendered: the error line, the help
// line and the Continue button lie apart at the default size and at the
// smallest the window allows.
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "tests/support/InstallerRun.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using testsupport::clickOnTop;
using testsupport::InstallerRun;
using testsupport::typeIntoField;

namespace {

// The error line takes the progress text's colour, the help line the help text's.
const QByteArray kScript = "UseDemoMode\nProgressText=RGB(255,0,0)\nHelpText=RGB(0,160,0)\n"
                           "ShowMessage: done [0]\n";

bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40; }
bool greenish(QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; }

// The rows (window coordinates) from the first to the last that hold ink of a
// colour, below the FTP settings group (whose captions share the error line's colour).
struct Rows {
    int first = -1, last = -1;
    int pixels = 0;
    bool meets(int top, int bottom) const { return pixels > 0 && first <= bottom && top <= last; }
};

Rows inkRows(const QImage &image, int fromRow, bool (*kind)(QRgb)) {
    Rows rows;
    for (int y = std::max(0, fromRow); y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (kind(image.pixel(x, y))) {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
                ++rows.pixels;
            }
    return rows;
}

// The window at a client size as the user drags it (the window keeps to the
// smallest it allows), checked as rendered.
void expectApart(TMainForm &f, QSize asked, const char *what) {
    f.resize(asked);
    SCOPED_TRACE(testing::Message() << what << ": client " << f.width() << " x " << f.height());
    const QImage image = f.grab().toImage();
    const int below = f.FtpSettings->geometry().bottom() + 1;
    const Rows error = inkRows(image, below, reddish);
    const Rows help = inkRows(image, below, greenish);
    ASSERT_GT(error.pixels, 50) << "the error line is not seen";
    ASSERT_GT(help.pixels, 50) << "the help line is not seen";
    EXPECT_FALSE(error.meets(help.first, help.last))
        << "error rows " << error.first << "-" << error.last << ", help rows " << help.first
        << "-" << help.last;

    const QRect button(f.ContinueButton->pos(), f.ContinueButton->size());
    EXPECT_FALSE(error.meets(button.top(), button.bottom()))
        << "error rows " << error.first << "-" << error.last << ", button " << button.top();
    EXPECT_FALSE(help.meets(button.top(), button.bottom()))
        << "help rows " << help.first << "-" << help.last << ", button " << button.top();
    // The button is what a click anywhere on it meets.
    const QRect inside = button.adjusted(1, 1, -1, -1).intersected(f.rect().adjusted(0, 0, -1, -1));
    ASSERT_FALSE(inside.isEmpty());
    for (const QPoint &p : {inside.topLeft(), inside.topRight(), inside.bottomLeft(),
                            inside.bottomRight(), inside.center(),
                            QPoint(inside.center().x(), inside.top())})
        EXPECT_EQ(f.childAt(p), f.ContinueButton) << "at " << p.x() << ", " << p.y();
}

} // namespace

TEST(FtpErrorLine, apartFromTheHelpLineAndTheContinueButton_atTheDefaultAndTheSmallestSize) {
    InstallerRun run;
    int ftpScreens = 0;
    run.user->setHook([&](TMainForm &f) {
        if (!f.CommsSeln->isHidden() && !f.ContinueButton->isHidden()) {
            EXPECT_TRUE(clickOnTop(f.CommsSeln->button(2))); // FTP, then Continue
            return false;
        }
        if (f.FtpSettings->isHidden() || f.ContinueButton->isHidden())
            return false;
        if (ftpScreens++ == 0) {
            typeIntoField(f.IPA1, QStringLiteral("256")); // not an address part
            return false;
        }
        const QSize standard = f.size();
        expectApart(f, standard, "default size");
        run.user->saveScreen(QStringLiteral("default"));
        expectApart(f, QSize(standard.width(), 1), "as low as it goes");
        run.user->saveScreen(QStringLiteral("lowest"));
        expectApart(f, QSize(300, 1), "narrow and as low as it goes");
        run.user->saveScreen(QStringLiteral("narrow"));
        f.resize(standard);
        typeIntoField(f.IPA1, QStringLiteral("192"));
        return false;
    });
    run.folder.writeFile(QStringLiteral("Installer.cfg"), kScript);
    run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_EQ(ftpScreens, 2);
}
