#include "engine/DesignFonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

namespace {

// Whether a face is installed: by its own name first, which needs no lookup
// of the font configuration's aliases (the first such lookup is slow).
bool isInstalled(const QStringList &faces) {
    const QStringList installed = QFontDatabase::families();
    const auto listed = [&installed](const QString &face) {
        return installed.contains(face, Qt::CaseInsensitive);
    };
    return std::any_of(faces.cbegin(), faces.cend(), listed) ||
           std::any_of(faces.cbegin(), faces.cend(), QFontDatabase::hasFamily);
}

// The faces, then, only where none of them is installed, a condensed sans of
// similar width (a fallback named beside an installed face would be loaded
// as well, for the glyphs that face lacks).
QStringList withFallback(QStringList faces) {
    if (!isInstalled(faces))
        faces << QStringLiteral("DejaVu Sans Condensed");
    return faces;
}

QFont designFont(const QStringList &families, int pixels, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

void RegisterDesignFonts() {
    static const bool registered = [] {
        for (const char *file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(kWineFontFolder) +
                                              QString::fromLatin1(file));
        return true;
    }();
    (void)registered;
}

QFont TahomaFont(int pixels, bool bold) {
    // Looked up once: each lookup lists every installed family.
    static const QStringList families = withFallback({QStringLiteral("Tahoma")});
    return designFont(families, pixels, bold);
}

QFont ArialFont(int pixels, bool bold) {
    // Named after Arial, a list of families would fall to the next one before
    // the font configuration's alias is looked at; so Arial's twin by name.
    static const QStringList families =
        withFallback({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    return designFont(families, pixels, bold);
}
