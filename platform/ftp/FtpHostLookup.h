#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace platform {

enum class FtpLookupResult { Found, NotFound, Timeout };

// Resolves a host name (or takes a literal address) within the deadline. The
// system resolver has no bound of its own that we control, so it runs on a
// thread of its own and a late answer is dropped.
FtpLookupResult lookUpFtpHost(const QString &host, QDeadlineTimer deadline,
                              QList<QHostAddress> &addresses);

// The name service behind lookUpFtpHost: the system's resolver unless one is
// put in place (tests give host names addresses of their own). It runs on the
// lookup's thread. An empty function puts the system's resolver back.
using FtpNameService = std::function<QList<QHostAddress>(const QString &host)>;
void setFtpNameService(FtpNameService service);

} // namespace platform
