/*
 * Turns parsed FTP listing entries into the sorted text lines that folder listings and existence
 * tests work on. ftpEntryAttributes reduces an entry's kind to one attribute value, and
 * directoryListingLines chooses each line's prefix from that value.
 */
#include "ftplink/DirectoryListing.h"

#include "ftplink/TWinInetFTPClient.h"

#include <QCollator>

#include <algorithm>

qint32 ftpEntryAttributes(const platform::FtpEntry &entry) {
    switch (entry.kind) {
    case platform::FtpEntry::Kind::Directory:
        return TWinInetFTPClient::FILE_ATTRIBUTE_DIRECTORY;
    case platform::FtpEntry::Kind::SymbolicLink:
        return TWinInetFTPClient::FILE_ATTRIBUTE_REPARSE_POINT;
    case platform::FtpEntry::Kind::File:
    case platform::FtpEntry::Kind::Other:
        break;
    }
    return TWinInetFTPClient::FILE_ATTRIBUTE_NORMAL;
}

QStringList directoryListingLines(const QList<DirectoryListingEntry> &entries) {
    constexpr int maxNameLength = 260;
    QStringList lines;
    lines.reserve(entries.size());
    for (const DirectoryListingEntry &entry : entries) {
        const QString name = entry.name.left(maxNameLength);
        // An equality test, not a bit test: 0x10 gives "D: ", while 0x400 for a symbolic link
        // gives "F: ".
        if (entry.attributes == TWinInetFTPClient::FILE_ATTRIBUTE_DIRECTORY) {
            if (!name.startsWith(QLatin1Char('.')))
                lines.append(QStringLiteral("D: ") + name);
        } else {
            lines.append(QStringLiteral("F: ") + name);
        }
    }
    // The prefix takes part in the comparison, so folders come before files.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(lines.begin(), lines.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return lines;
}
