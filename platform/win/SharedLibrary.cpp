/*
 * Loads a shared library from a given folder with dlopen, finds its symbols and releases it. The
 * text of a failed load stays in one static string until the next failed load replaces it.
 */
#include "platform/win/SharedLibrary.h"

#include "platform/core/PcPath.h"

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
    // Found without regard to case, as Windows finds "XP.DLL" as "xp.dll".
    const QString path = lookUpPcPath(QDir(folder).absoluteFilePath(fileName)).path;
    if (!QFileInfo(path).isFile()) {
        lastError() = QStringLiteral("No such file: ") + path;
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from later ones.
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
