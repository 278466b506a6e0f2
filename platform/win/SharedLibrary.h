#pragma once

#include <QString>

namespace platform {

// Run-time loading of a shared library by its file name (its exact spelling,
// else a spelling that differs only in case) from one folder (the installer's
// folder). Nothing else is searched, so a library of that name elsewhere on
// the system can never be picked up instead.
// Returns nullptr when the file is missing or does not load.
void *loadLibrary(const QString &folder, const QString &fileName);

// The address of an exported name, or nullptr.
void *librarySymbol(void *library, const char *name);

// Releases a library from loadLibrary; nullptr is ignored.
void freeLibrary(void *library);

// The loader's text for the last failure (for diagnostics).
QString lastLibraryError();

} // namespace platform
