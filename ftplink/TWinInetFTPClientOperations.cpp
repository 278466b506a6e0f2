// TWinInetFTPClient: the remote operations on the connection.
#include "ftplink/DirectoryListing.h"
#include "ftplink/TWinInetFTPClient.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

// An open search: the entries of one listing and the current one.
struct TFTPSearchState {
    QList<platform::FtpEntry> entries;
    // Index into entries of the entry last reported, or of the next candidate while searching.
    qsizetype current = 0;
};

namespace {

// Must equal the text GetErrorText returns on success, because the operations below compare with
// it.
const QString noError = QStringLiteral("No error");

bool hasWildcard(const QString &name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Packs a local time as DOS date (high 16 bits) and time (low 16 bits).
qint32 dosDateTime(const QDateTime &time) {
    // DOS dates count years from 1980, so earlier or invalid times become 0.
    if (!time.isValid() || time.date().year() < 1980)
        return 0;
    const QDate d = time.date();
    const QTime t = time.time();
    // 17 May 2024 gives 44, 5 and 17 in the year, month and day bits: 0x58B1.
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    // Seconds are halved to fit five bits, so odd ones are rounded down. 13:45:30 gives 0x6DAF,
    // and with the date above the result is 0x58B16DAF.
    const quint32 clock = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return qint32(date << 16 | clock);
}

// Text after the last '/', or the whole text.
QString lastElement(const QString &path) {
    // Without a '/' lastIndexOf gives -1, so mid starts at 0.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool TWinInetFTPClient::SetCurrentDirectory(const QString &directory) {
    // Not tested for a connection: the layer fails without one.
    const bool ok = m_session.changeDirectory(directory);
    return GetErrorText(!ok) == noError;
}

QString TWinInetFTPClient::GetCurrentDirectory() {
    requireConnection();
    QString path;
    CheckError(!m_session.currentDirectory(path));
    return path;
}

bool TWinInetFTPClient::CreateDirectory(const QString &directory) {
    // Without a connection this and PutFile answer false, whereas DeleteFile and RemoveDirectory
    // throw.
    return FConnected && m_session.makeDirectory(directory);
}

bool TWinInetFTPClient::DeleteFile(const QString &fileName) {
    requireConnection();
    const bool ok = m_session.deleteFile(fileName);
    return GetErrorText(!ok) == noError;
}

bool TWinInetFTPClient::RemoveDirectory(const QString &directory) {
    requireConnection();
    const bool ok = m_session.removeDirectory(directory);
    return GetErrorText(!ok) == noError;
}

QStringList TWinInetFTPClient::ListCurrentDirectory() {
    // No cache to clear: every call lists afresh.
    if (!FConnected)
        return {};
    // Silences OnStatusChange through the session's listener; the old value returns on every way
    // out of the method.
    const QScopedValueRollback quiet(m_statusNotices, false);
    QByteArray listing;
    // A listing that breaks off is not reported: "a\nb\ncd" is cut to "a\nb\n", and text without a
    // line end becomes empty. Callers just see fewer lines.
    if (!m_session.list({}, listing))
        listing.truncate(listing.lastIndexOf('\n') + 1); // only the lines read in full
    QList<DirectoryListingEntry> entries;
    for (const platform::FtpEntry &entry : platform::parseFtpListing(listing, QDate::currentDate()))
        entries.append({entry.name, ftpEntryAttributes(entry)});
    return directoryListingLines(entries);
}

bool TWinInetFTPClient::PutFile(const QString &localFile, const QString &remoteFile) {
    return FConnected && m_session.store(localFile, remoteFile, transferType());
}

qint32 TWinInetFTPClient::FindFirst(const QString &path, qint32 attributes,
                                    TFTPSearchRec &searchRec) {
    requireConnection();
    // Folders are skipped unless the caller asks for them; asking adds folders to the files rather
    // than selecting folders alone. Symbolic links carry 0x400 and are never excluded by this.
    searchRec.ExcludeAttr = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : FILE_ATTRIBUTE_DIRECTORY;
    // Servers differ in patterns of LIST: the folder is listed and matched here.
    const QString name = lastElement(path);
    const bool pattern = hasWildcard(name);
    const QString listed = pattern ? path.left(path.size() - name.size()) : path;
    QByteArray listing;
    // Unlike ListCurrentDirectory, a broken listing is not used in part: the error code is the
    // result.
    if (!m_session.list(listed, listing))
        return lastErrorCode();
    auto search = std::make_shared<TFTPSearchState>();
    // The pattern must fit the whole name, and case counts: "*.tap" does not find "X.TAP".
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(name));
    for (const platform::FtpEntry &entry : platform::parseFtpListing(listing, QDate::currentDate()))
        if (!pattern || match.match(entry.name).hasMatch())
            search->entries.append(entry);
    // Set before the first match, because FindMatchingFile reads the search through it. Copies of
    // the record share this state and its position.
    searchRec.FindHandle = search;
    const qint32 result = FindMatchingFile(searchRec);
    // With nothing found the search is closed at once, so a later FindNext answers NoMoreFiles.
    if (result != 0)
        FindClose(searchRec);
    return result;
}

qint32 TWinInetFTPClient::FindNext(TFTPSearchRec &searchRec) {
    requireConnection();
    if (!searchRec.FindHandle)
        return qint32(platform::FtpError::NoMoreFiles);
    // The current entry was already reported, so the search moves past it first.
    ++searchRec.FindHandle->current;
    return FindMatchingFile(searchRec);
}

qint32 TWinInetFTPClient::FindMatchingFile(TFTPSearchRec &searchRec) {
    // Needs an open search; both callers make sure of the handle. It starts at the current entry
    // itself and fills the record only when an entry qualifies, so at the end the record keeps its
    // last values.
    TFTPSearchState &search = *searchRec.FindHandle;
    while (search.current < search.entries.size() &&
           (ftpEntryAttributes(search.entries[search.current]) & searchRec.ExcludeAttr))
        ++search.current;
    if (search.current >= search.entries.size())
        return qint32(platform::FtpError::NoMoreFiles);
    const platform::FtpEntry &entry = search.entries[search.current];
    searchRec.Time = dosDateTime(entry.modified);
    // Sizes wrap: 5 GiB is reported as 1073741824, and 3 GiB as -1073741824.
    searchRec.Size = qint32(quint32(entry.size & 0xFFFFFFFF));
    searchRec.Attr = ftpEntryAttributes(entry);
    searchRec.Name = entry.name.left(260);
    return 0;
}

void TWinInetFTPClient::FindClose(TFTPSearchRec &searchRec) {
    // Gives up this record's share; the entries are freed with the last copy. Closing twice does
    // no harm.
    searchRec.FindHandle.reset();
}

void TWinInetFTPClient::GetFile(const QString &remoteFile, const QString &localFile,
                                bool failIfExists) {
    requireConnection();
    // The argument is evaluated first, so the transfer has finished when CheckError reads its
    // error. Failure reaches the caller only as an exception.
    CheckError(!m_session.retrieve(remoteFile, localFile, failIfExists, transferType()));
}

qint32 TWinInetFTPClient::GetFileSize(const QString &fileName) {
    requireConnection();
    qint64 size = 0;
    CheckError(!m_session.fileSize(fileName, size));
    return qint32(quint32(size & 0xFFFFFFFF)); // the low 32 bits, as the original
}

void TWinInetFTPClient::RenameFile(const QString &oldName, const QString &newName) {
    requireConnection();
    CheckError(!m_session.rename(oldName, newName));
}
