#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace platform {

// One entry of a LIST reply.
struct FtpEntry {
    enum class Kind { File, Directory, SymbolicLink, Other };

    QString name;
    Kind kind = Kind::File;
    qint64 size = 0;
    // The time as the listing shows it (the server's wall clock), held as UTC so
    // that no time zone applies; invalid when the listing gives none.
    QDateTime modified;
};

// Reads the lines of a LIST reply. Two formats are understood: Unix "ls -l"
// (symbolic links as "name -> target", the name kept) and MS-DOS/IIS
// ("<DIR>" for folders). Lines in neither form ("total 12", unknown formats)
// are skipped and the rest is kept. Names are Windows-1252 bytes and keep
// their blanks.
QList<FtpEntry> parseFtpListing(const QByteArray &listing, const QDate &today);
// One line; false when the line is in no known format.
bool parseFtpListingLine(const QString &line, const QDate &today, FtpEntry &entry);

} // namespace platform
