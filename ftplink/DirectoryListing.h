#pragma once

#include "platform/ftp/FtpListing.h"

#include <QStringList>

// The file attributes an entry of the server's listing stands for: a plain
// folder exactly FILE_ATTRIBUTE_DIRECTORY, a symbolic link a reparse point
// (its target's kind is unknown), everything else a normal file.
qint32 ftpEntryAttributes(const platform::FtpEntry &entry);

struct DirectoryListingEntry {
    QString name;
    qint32 attributes = 0;
};

// The lines of ListCurrentDirectory: "D: " and the name for attributes of
// exactly the directory bit (names beginning with '.' left out), "F: " and
// the name for any other; sorted ascending without regard to case.
QStringList directoryListingLines(const QList<DirectoryListingEntry> &entries);
