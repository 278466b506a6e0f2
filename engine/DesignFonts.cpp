#include "engine/DesignFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QFont designFont(const QStringList &families, int pixels, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

void RegisterDesignFonts()
{
    static const bool registered = [] {
        for (const char *file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(kWineFontFolder) +
                                              QString::fromLatin1(file));
        return true;
    }();
    (void)registered;
}

QFont TahomaFont(int pixels, bool bold)
{
    return designFont({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")}, pixels,
                      bold);
}

QFont ArialFont(int pixels, bool bold)
{
    // Named after Arial, a list of families would fall to the next one before
    // the font configuration's alias is looked at; so Arial's twin by name.
    return designFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans Condensed")},
                      pixels, bold);
}
