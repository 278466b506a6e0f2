// The password field's mask character, chosen by the face that draws the field.
#include "engine/PasswordEdit.h"
#include "engine/DesignFonts.h"

#include <QFileInfo>
#include <QRawFont>
#include <gtest/gtest.h>

TEST(PasswordEdit, maskFor_takesTheBulletElseTheStarThatTheFaceItselfHas) {
    const QString wine = QString::fromLatin1(kWineFontFolder);
    const struct {
        QString file;
        QChar mask;
    } cases[] = {
        {wine + QStringLiteral("tahoma.ttf"), QChar(0x2022)}, // no U+25CF, a bullet
        {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf"),
         QChar(u'*')},                                   // no bullet
        {wine + QStringLiteral("marlett.ttf"), QChar()}, // symbols only: the style's own
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QFileInfo::exists(c.file)) << c.file.toStdString() << " (./dev installs it)";
        const QRawFont face(c.file, 16);
        ASSERT_TRUE(face.isValid()) << c.file.toStdString();
        EXPECT_EQ(int(PasswordMaskFor(face).unicode()), int(c.mask.unicode()))
            << c.file.toStdString();
    }
}
