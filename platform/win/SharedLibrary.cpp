#include "platform/win/SharedLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace platform {
namespace {
QString &lastError() {
    static QString text;
    return text;
}
} // namespace

void *loadLibrary(const QString &folder, const QString &fileName) {
    const QString path = QDir(folder).absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) {
        lastError() = QStringLiteral("No such file: ") + path;
        return nullptr;
    }
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        lastError() = QString::fromLocal8Bit(dlerror());
    return library;
}

void *librarySymbol(void *library, const char *name) {
    return library ? dlsym(library, name) : nullptr;
}

void freeLibrary(void *library) {
    if (library)
        dlclose(library);
}

QString lastLibraryError() {
    return lastError();
}

} // namespace platform
