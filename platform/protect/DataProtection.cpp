/*
 * Seals and opens short secrets through the box in the embedded module, giving it the key file's
 * path on each call. The two directions fail differently: protect() throws, so a caller cannot
 * take clear text for sealed, while unprotect() returns nothing.
 */
#include "platform/protect/DataProtection.h"

#include "platform/core/EmbeddedModule.h"
#include "platform/protect/SecretBox.h"

#include <QStandardPaths>

// The image of the module pellwick_protect (cmake/EmbedModule.cmake).
extern const unsigned char pellwickProtectModule[];
extern const std::size_t pellwickProtectModuleSize;

namespace platform {

namespace {

// The module's box, opened once; nothing when it does not load.
SecretBox *secretBox() {
    static const auto entry = reinterpret_cast<SecretBoxEntry>(embeddedModuleEntry(
        "pellwick_protect",
        QByteArrayView(pellwickProtectModule, qsizetype(pellwickProtectModuleSize)), kSecretBox));
    return entry ? entry() : nullptr;
}

} // namespace

QString DataProtection::keyFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.key");
}

// Looks at the prefix alone; a damaged value still counts as protected and is found out only when
// the box opens it.
bool DataProtection::isProtected(const QString &stored) {
    return stored.startsWith(QLatin1String(Prefix));
}

QString DataProtection::protect(const QString &clear) {
    SecretBox *box = secretBox();
    if (!box)
        throw DataProtectionError("The protection library cannot start");
    QString error;
    const std::optional<QString> sealed = box->seal(clear, keyFilePath(), error);
    if (!sealed)
        throw DataProtectionError(error.toStdString());
    return *sealed;
}

std::optional<QString> DataProtection::unprotect(const QString &stored) {
    // Clear text skips secretBox(), so reading an unsealed value does not load the module.
    SecretBox *box = isProtected(stored) ? secretBox() : nullptr;
    return box ? box->open(stored, keyFilePath()) : std::nullopt;
}

} // namespace platform
