#include "platform/core/LinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
// Read as a browser reads a typed address: characters that need encoding
// ('|', '{', '^', '"', ...) are encoded rather than refused.
QUrl linkUrl(const QString &linkText) {
    return QUrl(linkText.trimmed(), QUrl::TolerantMode);
}
} // namespace

bool isOpenableLink(const QString &linkText)
{
    const QUrl url = linkUrl(linkText);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool openLink(const QString &linkText)
{
    if (!isOpenableLink(linkText))
        return false;
    return QDesktopServices::openUrl(linkUrl(linkText));
}

} // namespace platform
