#pragma once

#include <QString>

namespace platform {

// Whether a PC file name matches a search mask as the original platform's file
// search matches it: '*' stands for any run of characters and '?' for one
// character (no other character is special), letters match without regard to
// case, and a mask ending in ".*" also takes a name without an extension, so
// that "*.*" matches every name.
bool matchesPcMask(const QString &name, const QString &mask);

} // namespace platform
