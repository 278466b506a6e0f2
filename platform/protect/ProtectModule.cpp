// The module pellwick_protect: sealing with libsodium, opened by DataProtection
// at the first sealed value.
#include "platform/protect/SecretBox.h"

#include <QtGlobal>
#include <type_traits>

extern "C" Q_DECL_EXPORT platform::SecretBox *pellwickSecretBox() {
    return &platform::sodiumSecretBox();
}

static_assert(std::is_same_v<decltype(&pellwickSecretBox), platform::SecretBoxEntry>);
