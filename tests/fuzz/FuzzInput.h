#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Turns fuzz bytes into text. The first byte picks the decoding: Latin-1 and
// UTF-8 keep plain ASCII easy to reach, raw UTF-16 reaches every code unit
// (lone surrogates included).
inline QString textFrom(const uint8_t *data, size_t size) {
    if (size == 0)
        return QString();
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromLatin1(bytes, length);
    case 1:
        return QString::fromUtf8(bytes, length);
    default: {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2) * sizeof(QChar));
        return text;
    }
    }
}

// Ends the run with a finding that libFuzzer reports and saves.
[[noreturn]] inline void fail(const char *what, int line) {
    std::fprintf(stderr, "fuzz check failed at line %d: %s\n", line, what);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(#condition, __LINE__);                                                    \
    } while (false)
