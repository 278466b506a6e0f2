#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace testsupport {

// size bytes of noise, the same for the same seed: a file that is no text.
inline QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace testsupport
