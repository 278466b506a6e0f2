#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace platform {

enum class FtpLookupResult { Found, NotFound, Timeout };

// Resolves a host name (or takes a literal address) within the deadline. The
// system resolver has no bound of its own that we control, so it runs on a
// thread of its own and a late answer is dropped.
FtpLookupResult lookUpFtpHost(const QString &host, QDeadlineTimer deadline,
                              QList<QHostAddress> &addresses);

} // namespace platform
