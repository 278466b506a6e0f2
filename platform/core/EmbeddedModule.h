#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// A module (a shared library) whose image is built into the program, for a
// part that links libraries the start of the program should not load. It is
// opened from an in-memory file (or, where the system forbids running code
// from one, from a private temporary file), so the program still lies alone
// in any folder. A module stays loaded until the process ends.
// Returns the address of the module's entry, or nullptr with the reason in error.
void *openEmbeddedModule(const char *name, QByteArrayView image, const char *entry, QString &error);

// The two places an image is opened from, in the order they are tried.
enum class ModuleFile { InMemory, Temporary };
// The same from one of them only.
void *openEmbeddedModuleFrom(ModuleFile file, const char *name, QByteArrayView image,
                             const char *entry, QString &error);

// The same, for a part that does without its module: a module that does not
// open is named with its reason in a warning.
void *embeddedModuleEntry(const char *name, QByteArrayView image, const char *entry);

} // namespace platform
