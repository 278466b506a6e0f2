/*
 * Takes the path texts of script statements apart and completes them. SplitCopyArgument()
 * separates flag, source and destination, ResolvePath() turns a path into a full one on the PC or
 * the recorder, and SplitCopyTarget() works out the target file and its folder. They share one
 * convention: a path starting with '#' is on the recorder and is divided by '\' alone, while a PC
 * path may use '/' as well. No state is kept, but ResolvePath() looks at the disk, so its result
 * depends on which folders exist.
 */
#include "engine/ScriptPaths.h"

#include "engine/InstallerUtil.h"
#include "platform/core/PcPath.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString kNoOverwrite = QStringLiteral(":NoOverwrite");
const QString kTo = QStringLiteral(" to ");
// More than the flag's own length, so text after the flag goes with it, up to this many characters
// in all.
constexpr int kFlagCut = 100;
constexpr int kDestinationLength = 100;

struct SourceAndDestination {
    QString source;
    QString destination;
};

// Without " to " the source is empty and the destination starts at the
// fourth character, as if " to " had stood in front of the text.
SourceAndDestination splitAtTo(const QString &text) {
    // The first " to " divides: "a to b to c" gives the source "a" and the destination "b to c".
    const qsizetype at = text.indexOf(kTo);
    if (at < 0)
        return {QString(), TrimControl(text.mid(3, kDestinationLength))};
    return {TrimControl(text.left(at)), TrimControl(text.mid(at + kTo.size(), kDestinationLength))};
}

bool isRecorderPath(const QString &path) {
    return path.startsWith(u'#');
}

bool endsWithSeparator(const QString &path) {
    // Without the test for empty, -1 would equal size() - 1 and an empty path would count as
    // ending in a separator.
    return !path.isEmpty() && LastSeparator(path) == path.size() - 1;
}

} // namespace

qsizetype LastSeparator(const QString &path) {
    // In "#:\A/B" the '/' belongs to the name, so the result is 2.
    if (isRecorderPath(path))
        return path.lastIndexOf(u'\\');
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

QString ResolvePath(const QString &path, bool isDestination, const QString &appDir) {
    const QString trimmed = TrimControl(path);
    // A bare name belongs to the program's folder: with appDir "C:/App/", the source "a.tap"
    // becomes "C:/App/Source/a.tap" if that folder exists, else "C:/App/a.tap". appDir must end in
    // a separator, since the parts are simply joined.
    if (!trimmed.contains(u'/') && !trimmed.contains(u'\\')) {
        const QString folder =
            isDestination ? QStringLiteral("Destination") : QStringLiteral("Source");
        if (QFileInfo(platform::lookUpPcPath(appDir + folder).path).isDir())
            return appDir + folder + u'/' + trimmed;
        return appDir + trimmed;
    }
    // A colon in second place marks a drive or an existing "#:", so the prefix is not added twice.
    // A source is returned without a prefix.
    if (isDestination && (trimmed.size() < 2 || trimmed.at(1) != u':'))
        return QStringLiteral("#:") + trimmed;
    return trimmed;
}

CopyArguments SplitCopyArgument(const QString &argument) {
    CopyArguments result;
    QString text = argument;
    const qsizetype flag = text.indexOf(kNoOverwrite);
    // The flag needs a character before it, which is removed along with it; at the very start it
    // is left as ordinary text.
    if (flag > 0) {
        result.noOverwrite = true;
        // Removed from the separating character on, so a flag written right
        // after the destination takes its last character with it.
        text.remove(flag - 1, kFlagCut);
    }
    // Tested after the flag is cut and before the split, so a wildcard in the destination counts
    // as well.
    result.hasWildcards = text.contains(u'*') || text.contains(u'?');
    const SourceAndDestination parts = splitAtTo(text);
    result.source = parts.source;
    result.destination = parts.destination;
    return result;
}

CopyTarget SplitCopyTarget(const QString &source, const QString &destination) {
    CopyTarget target;
    target.source = source;
    // With no separator the index is -1 + 1, and the whole source is the name.
    target.sourceName = source.mid(LastSeparator(source) + 1);
    // "D:\a.tap" to "C:\Out\" gives the folder "C:\Out" and the file "C:\Out\a.tap". Without the
    // trailing separator "C:\Out" is itself the target file, in folder "C:"; with no separator at
    // all the folder stays empty.
    if (endsWithSeparator(destination)) {
        target.destinationFolder = destination.chopped(1);
        target.destination = destination + target.sourceName;
    } else {
        const qsizetype separator = LastSeparator(destination);
        target.destination = destination;
        if (separator >= 0)
            target.destinationFolder = destination.left(separator);
    }
    return target;
}
