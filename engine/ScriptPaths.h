#pragma once

#include <QString>

// Paths of script statements. A path that begins with "#:" (or, once
// completed, with '#') lies on the recorder and uses '\' only; any other path
// lies on the PC, where '/' and '\' both separate.

// The index of the path's last separator on its side, or -1.
qsizetype LastSeparator(const QString &path);

// Completes a path as the script wrote it: a bare name becomes a PC file in
// appDir's "Source" (source) or "Destination" (destination) folder when that
// folder exists (found without regard to case), else in appDir; any other
// destination without a drive letter goes to the recorder ("#:" in front).
// appDir ends with '/'.
QString ResolvePath(const QString &path, bool isDestination, const QString &appDir);

// The argument of "CopyFile:" taken apart: the ":NoOverwrite" flag removed,
// then source and destination split at the first " to ".
struct CopyArguments {
    QString source;
    QString destination;
    bool noOverwrite = false;
    bool hasWildcards = false; // '*' or '?' in the argument left after the flag's removal
};
CopyArguments SplitCopyArgument(const QString &argument);

// One file copy's parts. destinationFolder is empty for a destination without
// a separator: such a folder does not exist.
struct CopyTarget {
    QString source;
    QString destination; // with the source name appended when it named a folder
    QString destinationFolder;
    QString sourceName;
};

// A copy's source and destination, as they were resolved, taken apart: the
// source name taken off the source, and a destination that ends in a
// separator completed with it. They are never joined and split again, so a
// " to " in the installer's folder or a long completed path cannot move the cut.
CopyTarget SplitCopyTarget(const QString &source, const QString &destination);
