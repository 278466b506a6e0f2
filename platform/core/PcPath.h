#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// PC paths as the installer's users write them (Windows folders carried over):
// '\' separates as '/' does, and names are found without regard to letter
// case, as the original platform finds them.
namespace platform {

// Every '\' turned into '/'.
QString toPcPath(const QString &path);

// A name of the path that exists only in other letter case, in more than one
// variant: the first in sorted order is taken.
struct PcNameChoice {
    QString folder;       // where it was looked up, as found on the disk
    QString name;         // as written
    QStringList variants; // sorted; the first one was taken
};

struct PcPathLookup {
    QString path; // the path to hand to the file system
    std::vector<PcNameChoice> choices;
};

// The path the file system knows for a PC path: '/' separators, and each name
// that does not exist with its exact spelling replaced by the entry of its
// folder that matches it without regard to case (the first in sorted order
// when there are several). The exact spelling always wins; a name with no
// match, and everything after it, stays as written, so that what is made
// there keeps the writer's spelling. Costs one look-up when the path exists
// as written, else at most one folder listing per name.
PcPathLookup lookUpPcPath(const QString &path);

} // namespace platform
