#include "platform/core/PcPath.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

// The entries of a folder whose names match a name without regard to case, sorted.
QStringList caseVariants(const QString &folder, const QString &name) {
    QStringList variants;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            variants << entry;
    variants.sort();
    return variants;
}

bool isPlainName(const QString &part) {
    return !part.isEmpty() && part != u"." && part != u"..";
}

} // namespace

QString toPcPath(const QString &path) {
    QString pc = path;
    return pc.replace(u'\\', u'/');
}

PcPathLookup lookUpPcPath(const QString &path) {
    PcPathLookup result;
    result.path = toPcPath(path);
    if (result.path.isEmpty() || QFileInfo::exists(result.path))
        return result;
    // Name by name: an empty first part is the root of an absolute path.
    const QStringList parts = result.path.split(u'/');
    QString found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto below = [&](const QString &name) { return i == 0 ? name : found + u'/' + name; };
        const QString &part = parts.at(i);
        if (!isPlainName(part) || QFileInfo::exists(below(part))) {
            found = below(part);
            continue;
        }
        const QString folder = i == 0            ? QStringLiteral(".")
                               : found.isEmpty() ? QStringLiteral("/")
                                                 : found;
        const QStringList variants = caseVariants(folder, part);
        if (variants.isEmpty()) {
            // Nothing of that name: the rest is as written.
            result.path = below(QStringList(parts.mid(i)).join(u'/'));
            return result;
        }
        if (variants.size() > 1)
            result.choices.push_back({QFileInfo(folder).absoluteFilePath(), part, variants});
        found = below(variants.first());
    }
    result.path = found;
    return result;
}

} // namespace platform
