#include "platform/core/LinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool isOpenableLink(const QString &linkText)
{
    const QUrl url(linkText.trimmed(), QUrl::StrictMode);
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
    return QDesktopServices::openUrl(QUrl(linkText.trimmed(), QUrl::StrictMode));
}

} // namespace platform
