/*
 * Turns a host name into addresses without letting a slow resolver hold the caller past its
 * deadline. The resolver runs on a detached thread and hands its answer over through a promise, on
 * which the caller waits for a limited time.
 */
#include "platform/ftp/FtpHostLookup.h"

#include <QHostInfo>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::mutex serviceMutex;
FtpNameService &nameService() {
    static FtpNameService service;
    return service;
}

// Returns a copy, so the lock is released before the resolver runs and a slow lookup does not
// block setFtpNameService.
FtpNameService currentNameService() {
    std::lock_guard lock(serviceMutex);
    if (nameService())
        return nameService();
    return [](const QString &host) { return QHostInfo::fromName(host).addresses(); };
}

} // namespace

void setFtpNameService(FtpNameService service) {
    std::lock_guard lock(serviceMutex);
    nameService() = std::move(service);
}

FtpLookupResult lookUpFtpHost(const QString &host, QDeadlineTimer deadline,
                              QList<QHostAddress> &addresses) {
    addresses.clear();
    QHostAddress literal;
    if (literal.setAddress(host)) {
        addresses.append(literal);
        return FtpLookupResult::Found;
    }
    // Shared with the thread, so the promise is still there for a late answer after the caller has
    // timed out and left.
    auto answer = std::make_shared<std::promise<QList<QHostAddress>>>();
    std::future<QList<QHostAddress>> future = answer->get_future();
    std::thread([host, answer, resolve = currentNameService()] {
        answer->set_value(resolve(host));
    }).detach();
    const auto wait = std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
    if (future.wait_for(wait) != std::future_status::ready)
        return FtpLookupResult::Timeout;
    addresses = future.get();
    return addresses.isEmpty() ? FtpLookupResult::NotFound : FtpLookupResult::Found;
}

} // namespace platform
