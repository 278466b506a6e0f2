// Sealing with libsodium (see SecretBox.h).
#include "platform/protect/DataProtection.h"
#include "platform/protect/SecretBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype KeySize = crypto_secretbox_KEYBYTES;
// The key file holds these raw bytes and nothing else, so the length is part of the stored format;
// the build stops if the library's key length is not 32.
static_assert(KeySize == 32);

// The key in memory, wiped when it goes.
struct Key {
    std::array<unsigned char, KeySize> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Overwrites the buffer in place. The non-const data() detaches a shared QByteArray, so pass only
// a buffer without other copies, or the wipe hits a fresh copy and leaves the original.
void wipe(QByteArray &bytes) {
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

// sodium_init() answers 1 when the library was already started, so anything from 0 up is success.
// The static runs it once, and a failure holds until the process ends.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only seal() catches this and turns it into its error text, so nothing that open() calls may use
// it.
[[noreturn]] void fail(const QString &message) {
    throw DataProtectionError(message.toStdString());
}

QString nativePath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

enum class KeyState { Read, Missing, Unusable };

// Reads the key file; Missing only when there is no file at all.
KeyState readKey(const QString &path, Key &key, QString &why) {
    const QFileInfo info(path);
    // exists() follows links, so a link to a missing target looks absent. isSymLink() keeps it
    // from counting as Missing; it is then refused as not a file, and no key is made over it.
    if (!info.exists() && !info.isSymLink())
        return KeyState::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        why = info.isFile() ? file.errorString() : QStringLiteral("it is not a file");
        return KeyState::Unusable;
    }
    // One byte more than a key is asked for, so that a file of 33 bytes is refused instead of
    // passing for a key by its first 32.
    QByteArray bytes = file.read(KeySize + 1);
    const bool whole = file.error() == QFileDevice::NoError && bytes.size() == KeySize;
    if (whole)
        std::copy(bytes.cbegin(), bytes.cend(), key.bytes.begin());
    else
        why = QStringLiteral("it does not hold a key");
    wipe(bytes);
    return whole ? KeyState::Read : KeyState::Unusable;
}

// Makes a new key file. Another process may make one at the same time: the
// file is written whole under a name of its own and then linked to the key's
// name only when that name is still free, so the first key made is the one
// that stays, and no half-written key is ever seen.
void createKey(const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Cannot make the folder %1 for the key file").arg(nativePath(folder)));
    Key key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    const QByteArray target = QFile::encodeName(path);
    // The name lies beside the target because link() cannot cross file systems. A random number in
    // hex keeps processes apart: 255 would give the key's name with ".ff.new" after it.
    const QByteArray temporary =
        target + '.' + QByteArray::number(quint64(randombytes_random()), 16) + ".new";
    // O_EXCL refuses a name already in use, and mode 0600 gives access to the owner only.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QStringLiteral("Cannot make the key file %1: %2")
                 .arg(nativePath(path), QString::fromLocal8Bit(std::strerror(errno))));
    // A short write counts as failure. fsync() comes before link(), so that the key's name does
    // not appear before its bytes are flushed.
    const bool written =
        ::write(fd, key.bytes.data(), key.bytes.size()) == KeySize && ::fsync(fd) == 0;
    // Kept at once, since close() may change errno; linkErrno is kept before unlink() for the same
    // reason.
    const int writeErrno = errno;
    ::close(fd);
    // link() does not replace a file that is already there.
    const bool linked =
        written && (::link(temporary.constData(), target.constData()) == 0 || errno == EEXIST);
    const int linkErrno = errno;
    ::unlink(temporary.constData());
    if (!linked)
        fail(QStringLiteral("Cannot write the key file %1: %2")
                 .arg(nativePath(path),
                      QString::fromLocal8Bit(std::strerror(written ? linkErrno : writeErrno))));
}

// Skips the prefix by its length without comparing it, so the caller must pass a value that starts
// with it. Malformed Base64 gives an empty array, which open() turns down as too short.
QByteArray nonceAndBox(const QString &stored) {
    const auto decoded = QByteArray::fromBase64Encoding(
        QStringView(stored).mid(qsizetype(qstrlen(DataProtection::Prefix))).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// The protect and unprotect of DataProtection, less what needs no libsodium.
class SodiumSecretBox final : public SecretBox {
public:
    std::optional<QString> seal(const QString &clear, const QString &keyFile,
                                QString &error) override {
        try {
            return sealWithKeyFile(clear, keyFile);
        } catch (const DataProtectionError &e) {
            error = QString::fromUtf8(e.what());
            return std::nullopt;
        }
    }

    std::optional<QString> open(const QString &stored, const QString &keyFile) override {
        if (!sodiumReady())
            return std::nullopt;
        const QByteArray sealed = nonceAndBox(stored);
        // 24 bytes of nonce and 16 of authentication tag, 40 in all. A shorter value would make
        // the message size below negative; exactly 40 is a sealed empty text.
        const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        if (sealed.size() < overhead)
            return std::nullopt;
        Key key;
        QString why;
        // Opening never makes a key: a value sealed before there was one cannot open anyway.
        if (readKey(keyFile, key, why) != KeyState::Read)
            return std::nullopt;

        const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
        QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
        // The length given covers the tag and the encrypted text but not the nonce. A wrong key or
        // a changed byte fails the tag check, and no text is returned.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                       nonce + crypto_secretbox_NONCEBYTES,
                                       size_t(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                       key.bytes.data()) != 0)
            return std::nullopt;
        // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold
        // it back and wait for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString clear = utf8.decode(message);
        const bool valid = !utf8.hasError();
        wipe(message);
        if (!valid)
            return std::nullopt;
        return clear;
    }

private:
    static QString sealWithKeyFile(const QString &clear, const QString &path) {
        if (!sodiumReady())
            fail(QStringLiteral("The protection library cannot start"));
        Key key;
        QString why;
        KeyState state = readKey(path, key, why);
        if (state == KeyState::Missing) {
            createKey(path);
            // Read back instead of using the key just made: if another process linked its key
            // first, createKey() succeeds without replacing it, and the value must be sealed under
            // the key in the file.
            state = readKey(path, key, why);
        }
        if (state != KeyState::Read)
            fail(QStringLiteral(
                     "The key file %1 cannot be used (%2); move it away to make a new key, "
                     "which cannot open passwords stored under the old one")
                     .arg(nativePath(path), why));

        QByteArray message = clear.toUtf8();
        // Laid out as nonce, tag, encrypted text, the order open() relies on: a text of 5 UTF-8
        // bytes takes 24 + 16 + 5 = 45 bytes before Base64.
        QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                          Qt::Uninitialized);
        auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
        // Each value needs a fresh nonce, because using one twice under the same key breaks the
        // cipher's secrecy. The same text therefore seals to a different value each time.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              size_t(message.size()), nonce, key.bytes.data());
        wipe(message);
        return QLatin1String(DataProtection::Prefix) + QString::fromLatin1(sealed.toBase64());
    }
};

} // namespace

SecretBox &sodiumSecretBox() {
    static SodiumSecretBox box;
    return box;
}

} // namespace platform
