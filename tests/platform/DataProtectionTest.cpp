/*
 * Seals text with DataProtection and opens it again, checking what is stored, where the key lives
 * and what happens when either is damaged. Each test runs under a ScopedHome, and the key file
 * path follows that home, so switching homes switches keys. The first protect in a home creates
 * the key file, and later calls to protect and unprotect work from it. A value that cannot be
 * opened gives an empty optional, while sealing without a usable key throws DataProtectionError.
 */
#include "platform/protect/DataProtection.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sodium.h>

using platform::DataProtection;
using platform::DataProtectionError;
using testsupport::ScopedHome;

namespace {

// Every test is a user of its own, with no key yet.
class DataProtectionTest : public ::testing::Test {
protected:
    static void writeKeyFile(const QByteArray &bytes) {
        testsupport::writeBytes(DataProtection::keyFilePath(), bytes);
    }
    // A file that cannot be opened gives an empty array, the same result as an empty key file.
    static QByteArray readKeyFile() {
        QFile f(DataProtection::keyFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Tests may nest a second ScopedHome in a block; once the block ends, this one is in force
    // again with its key file intact.
    ScopedHome home;
};

TEST_F(DataProtectionTest, keyFilePath_liesInTheUsersConfigurationFolder) {
    // The added slash keeps out siblings: with the home /tmp/a, a path in /tmp/ab would not pass.
    EXPECT_TRUE(DataProtection::keyFilePath().startsWith(home.path() + QLatin1Char('/')));
}

TEST_F(DataProtectionTest, protect_sealsSoThatOnlyUnprotectGivesTheTextBack) {
    for (const QString &clear : {QStringLiteral("mintleaf"), QString(),
                                 QStringLiteral("p\u00e4ss w\u00f6rd \U0001F511")}) {
        const QString sealed = DataProtection::protect(clear);
        EXPECT_TRUE(DataProtection::isProtected(sealed));
        EXPECT_TRUE(sealed.startsWith(QLatin1String(DataProtection::Prefix)));
        // Every string contains the empty one, so this check would fail for the empty text.
        if (!clear.isEmpty()) {
            EXPECT_FALSE(sealed.contains(clear));
        }
        EXPECT_NE(DataProtection::protect(clear), sealed); // a fresh nonce each time
        // An empty optional equals no text, not even the empty one, so this also shows that
        // opening succeeded.
        EXPECT_EQ(DataProtection::unprotect(sealed), clear);
    }
    EXPECT_FALSE(DataProtection::isProtected(QStringLiteral("mintleaf")));
    // Text without the prefix is refused; it is not handed back as if it were already clear.
    EXPECT_EQ(DataProtection::unprotect(QStringLiteral("mintleaf")), std::nullopt);
}

TEST_F(DataProtectionTest, firstProtect_makesAKeyFileOnlyTheUserMayRead) {
    EXPECT_EQ(DataProtection::unprotect(DataProtection::protect(QStringLiteral("x"))).value_or(QString()),
              QStringLiteral("x"));
    const QFileInfo key(DataProtection::keyFilePath());
    ASSERT_TRUE(key.isFile());
    EXPECT_EQ(key.size(), 32);
    // Qt reports the current user's rights in the User bits besides the owner's, so those are
    // masked out. What is left must be exactly mode 0600; a single group or other bit fails the
    // test.
    EXPECT_EQ(key.permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The same key serves every later value.
    const QByteArray first = readKeyFile();
    DataProtection::protect(QStringLiteral("y"));
    EXPECT_EQ(readKeyFile(), first);
}

TEST_F(DataProtectionTest, unprotect_neverMakesAKey) {
    QString sealed;
    {
        ScopedHome other;
        // The key is made in the inner home, so the outer one still has none when unprotect is
        // called there.
        sealed = DataProtection::protect(QStringLiteral("secret"));
    }
    EXPECT_EQ(DataProtection::unprotect(sealed), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(DataProtection::keyFilePath()));
}

TEST_F(DataProtectionTest, valueSealedForAnotherUser_doesNotOpen) {
    const QString mine = DataProtection::protect(QStringLiteral("mine"));
    QString theirs;
    {
        ScopedHome other;
        // Sealing first gives the inner home its own key, so the next check fails on a wrong key
        // and not on an absent one.
        theirs = DataProtection::protect(QStringLiteral("theirs"));
        EXPECT_EQ(DataProtection::unprotect(mine), std::nullopt);
    }
    EXPECT_EQ(DataProtection::unprotect(theirs), std::nullopt);
    EXPECT_EQ(DataProtection::unprotect(mine), QStringLiteral("mine"));
}

// The stored form is the prefix and base64(nonce || secret box) under the key in the file.
TEST_F(DataProtectionTest, storedForm_isTheSecretBoxUnderTheKeyFile) {
    // sodium_init gives 0 the first time, 1 if it has already run and -1 on failure, hence the
    // comparison with 0.
    ASSERT_GE(sodium_init(), 0);
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    // The key must be in place before the first DataProtection call, which would otherwise make
    // one of its own.
    writeKeyFile(key);

    const QByteArray message = "from elsewhere";
    // 24 nonce bytes, 16 for the authentication tag and 14 of text make 54 bytes.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    const QString stored =
        QLatin1String(DataProtection::Prefix) + QString::fromLatin1(sealed.toBase64());
    EXPECT_EQ(DataProtection::unprotect(stored), QStringLiteral("from elsewhere"));

    const QByteArray back = QByteArray::fromBase64(DataProtection::protect(QStringLiteral("back"))
                                                       .mid(int(qstrlen(DataProtection::Prefix)))
                                                       .toLatin1());
    // Here 24 + 16 + 4 = 44 bytes. The check is fatal because the pointer arithmetic below relies
    // on that length.
    ASSERT_EQ(back.size(), qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + 4));
    QByteArray opened(4, '\0');
    const auto *n = reinterpret_cast<const unsigned char *>(back.constData());
    ASSERT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(opened.data()),
                                         n + crypto_secretbox_NONCEBYTES,
                                         size_t(back.size()) - crypto_secretbox_NONCEBYTES, n,
                                         reinterpret_cast<const unsigned char *>(key.constData())),
              0);
    EXPECT_EQ(opened, QByteArray("back"));
}

TEST_F(DataProtectionTest, damagedValues_doNotOpen) {
    const QString sealed = DataProtection::protect(QStringLiteral("secret"));
    QString flipped = sealed;
    // Five from the end is just before the last base64 group of four, so the character is never
    // padding and changing it changes a sealed byte.
    const qsizetype at = flipped.size() - 5;
    flipped[at] = flipped.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QString prefix = QLatin1String(DataProtection::Prefix);
    // Cutting four characters removes a whole base64 group, so the rest still decodes and the
    // authentication tag has to catch the loss. "AAAA" decodes to three bytes, fewer than a nonce
    // needs.
    for (const QString &damaged :
         {flipped, sealed.left(sealed.size() - 4), prefix, prefix + QStringLiteral("not base64 !"),
          prefix + QStringLiteral("AAAA"), prefix + QStringLiteral("\u00e9\u00e9\u00e9\u00e9")})
        EXPECT_EQ(DataProtection::unprotect(damaged), std::nullopt) << damaged.toStdString();
}

TEST_F(DataProtectionTest, unusableKeyFile_isNeverReplaced) {
    // Sealed while the key is still good, so the failures below come from the key file alone.
    const QString sealed = DataProtection::protect(QStringLiteral("secret"));
    for (const QByteArray &damaged : {QByteArray(31, 'k'), QByteArray(33, 'k'), QByteArray()}) {
        writeKeyFile(damaged);
        EXPECT_EQ(DataProtection::unprotect(sealed), std::nullopt);
        try {
            DataProtection::protect(QStringLiteral("new"));
            ADD_FAILURE() << "protect made a value without a usable key";
        } catch (const DataProtectionError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(DataProtection::keyFilePath()))
                << e.what();
        }
        // Replacing the file would end any chance of putting the right key back, and values sealed
        // under it would be lost.
        EXPECT_EQ(readKeyFile(), damaged);
    }
    ASSERT_TRUE(QFile::remove(DataProtection::keyFilePath()));
    ASSERT_TRUE(QDir().mkdir(DataProtection::keyFilePath()));
    EXPECT_THROW(DataProtection::protect(QStringLiteral("new")), DataProtectionError);
    EXPECT_TRUE(QFileInfo(DataProtection::keyFilePath()).isDir());
}

} // namespace
