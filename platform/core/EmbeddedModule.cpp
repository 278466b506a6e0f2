/*
 * Loads a shared library from bytes held in memory and looks up one symbol in it. The public
 * functions go through openFrom, which puts the image into an in-memory or temporary file and
 * calls dlopen on its path, and then entryOf, which resolves the symbol. Failure travels as a null
 * pointer with its text in the error argument. No module handle is ever closed, so an address once
 * returned stays valid.
 */
#include "platform/core/EmbeddedModule.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// A write may take only part of the image, so done advances by what was really written. A call
// that a signal interrupted is repeated.
bool writeAll(int fd, QByteArrayView image) {
    qsizetype done = 0;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, size_t(image.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString systemError(const char *what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(strerror(errno));
}

// The file descriptor stays open: the loader knows a module by its path, so a
// later module must never meet the same /proc/self/fd name.
void *openFromMemory(const char *name, QByteArrayView image, QString &error) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        error = systemError("memfd_create");
        return nullptr;
    }
    if (!writeAll(fd, image)) {
        // The message is built before the close, which may overwrite errno.
        error = systemError("write");
        ::close(fd);
        return nullptr;
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    // RTLD_NOW resolves the module's undefined symbols during the load, so a missing dependency
    // fails here and not at a later call.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QString::fromLocal8Bit(dlerror());
        ::close(fd);
    }
    return handle;
}

// Each temporary file has a name of its own, removed once the module is loaded.
void *openFromTemporaryFile(QByteArrayView image, QString &error) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pellwick-module-XXXXXX.so"));
    // The flush matters: dlopen reads the file by name and would not see bytes still in Qt's
    // buffer.
    if (!file.open() || file.write(image.data(), image.size()) != image.size() || !file.flush()) {
        error = file.errorString();
        return nullptr;
    }
    void *handle = dlopen(QFile::encodeName(file.fileName()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = QString::fromLocal8Bit(dlerror());
    return handle;
}

void *openFrom(ModuleFile file, const char *name, QByteArrayView image, QString &error) {
    return file == ModuleFile::InMemory ? openFromMemory(name, image, error)
                                        : openFromTemporaryFile(image, error);
}

void *entryOf(void *handle, const char *entry, QString &error) {
    // A null handle passes through with error untouched, so the reason set by the failed load
    // survives.
    if (!handle)
        return nullptr;
    void *address = dlsym(handle, entry);
    if (!address)
        error = QString::fromLocal8Bit(dlerror());
    return address;
}

} // namespace

void *openEmbeddedModuleFrom(ModuleFile file, const char *name, QByteArrayView image,
                             const char *entry, QString &error) {
    return entryOf(openFrom(file, name, image, error), entry, error);
}

void *openEmbeddedModule(const char *name, QByteArrayView image, const char *entry,
                         QString &error) {
    // The first reason is kept apart, because the second attempt writes error; if both fail, the
    // message gives the two in the order tried.
    QString memoryError;
    void *handle = openFrom(ModuleFile::InMemory, name, image, memoryError);
    if (!handle)
        handle = openFrom(ModuleFile::Temporary, name, image, error);
    if (!handle) {
        error = QStringLiteral("%1: %2; %3").arg(QString::fromLatin1(name), memoryError, error);
        return nullptr;
    }
    void *address = entryOf(handle, entry, error);
    if (!address)
        error = QString::fromLatin1(name) + QStringLiteral(": ") + error;
    return address;
}

void *embeddedModuleEntry(const char *name, QByteArrayView image, const char *entry) {
    QString error;
    void *address = openEmbeddedModule(name, image, entry, error);
    if (!address)
        qWarning().noquote() << "A part of the program is missing:" << error;
    return address;
}

} // namespace platform
