#pragma once

#include <QByteArray>

namespace testsupport {

// size bytes that repeat only every 32128 bytes (128 × 251, a multiple of no
// power of two): a block of a power-of-two size that a copy drops, repeats or
// puts in the wrong place shows in a comparison.
inline QByteArray patternedBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

} // namespace testsupport
