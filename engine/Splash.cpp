// The optional splash picture shown before anything else.
#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"
#include "platform/media/JpegLoader.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

bool TMainForm::ShowSplash(const QString &file)
{
    // A file that cannot be opened or read throws: the start-up sequence ends there.
    const QImage picture = platform::LoadJpeg(file);
    if (picture.isNull()) {
        Image1->clear();
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());

    SetOuterWidth(Image1->width() + 4);
    SetOuterHeight(Image1->height() + 25);
    StartLabel->move((OuterWidth() - StartLabel->width()) / 2,
                     OuterHeight() - StartLabel->height() - 50);
    centreOnScreen();
    return true;
}
