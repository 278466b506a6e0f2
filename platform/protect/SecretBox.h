#pragma once

#include <QString>
#include <optional>

namespace platform {

// What DataProtection seals with: libsodium's secret box under the key in the
// key file, in the module pellwick_protect, which is opened at the first
// sealed value, so that a start of the program does not load libsodium.
class SecretBox {
public:
    virtual ~SecretBox() = default;
    // The sealed form of clear (DataProtection::Prefix and the box), the key
    // file made when there is none; nothing, with the reason in error, when
    // the key file cannot be made or used.
    virtual std::optional<QString> seal(const QString &clear, const QString &keyFile,
                                        QString &error) = 0;
    // The clear text of a sealed value; nothing when it does not open.
    virtual std::optional<QString> open(const QString &sealed, const QString &keyFile) = 0;
};

// The module's entry: its one box.
using SecretBoxEntry = SecretBox *(*)();
inline constexpr char kSecretBox[] = "pellwickSecretBox";

// The box itself, for the module.
SecretBox &sodiumSecretBox();

} // namespace platform
