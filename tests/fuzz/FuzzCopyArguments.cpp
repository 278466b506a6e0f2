// The copy statement's argument splitting, the parts of one copy, path
// completion and PC masks, on arbitrary text: parts stay within their limits
// and come from the text.
#include "engine/ScriptPaths.h"
#include "platform/core/PcMask.h"
#include "platform/core/PcPath.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

bool isTrimmed(const QString &text) {
    return text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32);
}

CopyArguments checkArgument(const QString &argument) {
    const CopyArguments parts = SplitCopyArgument(argument);
    FUZZ_CHECK(parts.destination.size() <= 100);
    FUZZ_CHECK(isTrimmed(parts.source) && isTrimmed(parts.destination));
    if (parts.noOverwrite)
        FUZZ_CHECK(argument.indexOf(QStringLiteral(":NoOverwrite")) > 0);
    if (parts.hasWildcards)
        FUZZ_CHECK(argument.contains(u'*') || argument.contains(u'?'));
    return parts;
}

// The parts of one copy as the statement takes them apart, from the
// argument's source and destination.
void checkTarget(const CopyArguments &parts) {
    const CopyTarget target = SplitCopyTarget(parts.source, parts.destination);
    FUZZ_CHECK(target.source == parts.source);
    FUZZ_CHECK(target.source.endsWith(target.sourceName));
    FUZZ_CHECK(target.destination.startsWith(parts.destination));
    FUZZ_CHECK(target.destination.startsWith(target.destinationFolder));
    FUZZ_CHECK(target.destinationFolder.size() < target.destination.size() ||
               target.destination.isEmpty());
    if (!target.destinationFolder.isEmpty())
        FUZZ_CHECK(target.destination.at(target.destinationFolder.size()) == u'\\' ||
                   (!target.destination.startsWith(u'#') &&
                    target.destination.at(target.destinationFolder.size()) == u'/'));
}

void checkResolve(const QString &path) {
    static const QString appDir = QStringLiteral("/nonexistent-pellwick-fuzz/");
    for (const bool isDestination : {false, true}) {
        const QString resolved = ResolvePath(path, isDestination, appDir);
        FUZZ_CHECK(resolved.startsWith(appDir) || resolved.startsWith(QStringLiteral("#:")) ||
                   (resolved.size() >= 2 && resolved.at(1) == u':') || !isDestination);
        FUZZ_CHECK(!platform::toPcPath(resolved).contains(u'\\'));
    }
}

// A PC wildcard source's mask: every name matches "*.*" and itself.
void checkMask(const QString &name) {
    FUZZ_CHECK(platform::matchesPcMask(name, QStringLiteral("*.*")));
    FUZZ_CHECK(platform::matchesPcMask(name, name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textFrom(data, size);
    checkTarget(checkArgument(text));
    checkResolve(text);
    checkMask(text);
    return 0;
}
