#pragma once

// The recorder's 8-bit names are Windows-1252. On the disk folder they are
// kept as UTF-8 of the same text, so the two forms turn into each other
// without loss. The five bytes the code page leaves undefined stand for the
// control characters of the same number.

#include <string>

namespace recorder {

std::string windows1252ToUtf8(const std::string &text);
// False when the text is not UTF-8 or a character has no Windows-1252 form.
bool utf8ToWindows1252(const std::string &text, std::string &out);

} // namespace recorder
