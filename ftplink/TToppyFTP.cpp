/*
 * Carries out recorder file operations by moving the FTP client to the parent folder first and
 * then acting there. ChangeToParentDir splits the path, changes the folder and checks the server's
 * answer; a failed step ends the operation with false. Existence tests search the text of the
 * parent's listing, and the delete operations use them afterwards to confirm the result. The
 * current remote folder is shared state that nearly every operation moves, so nothing here may
 * rely on where an earlier call left it.
 */
#include "ftplink/TToppyFTP.h"

#include "ftplink/TWinInetFTPClient.h"

namespace {

bool isDelimiter(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char(':');
}

qsizetype lastDelimiter(const QString &path) {
    return qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
}

// The folder part of a path: up to its last delimiter, which is kept only
// where it follows another one ("#:\" stays "#:\").
QString parentFolder(const QString &path) {
    const qsizetype last = lastDelimiter(path);
    if (last < 0)
        return {};
    // For "#:\a\b" the last delimiter follows "a", so the result is "#:\a". For "#:\a" it follows
    // the colon and is kept, giving "#:\", which later becomes the server's root "/".
    if (path[last] == QLatin1Char('\\') && last > 0 && !isDelimiter(path[last - 1]))
        return path.left(last);
    return path.left(last + 1);
}

QString lastName(const QString &path) {
    return path.mid(lastDelimiter(path) + 1);
}

// The file name of a PC path: after its last '/', '\' or ':'.
QString pcFileName(const QString &path) {
    const qsizetype last = qMax(lastDelimiter(path), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(last + 1);
}

// The listing as one comma text: every line quoted, inner quotes doubled.
QString commaText(const QStringList &lines) {
    QStringList quoted;
    quoted.reserve(lines.size());
    for (QString line : lines)
        quoted.append(QLatin1Char('"') + line.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"'));
    return quoted.join(QLatin1Char(','));
}

} // namespace

TToppyFTP::TToppyFTP(TWinInetFTPClient *client) : FClient(client) {}

QString TToppyFTP::NormalizeSlashes(const QString &path) {
    QString result = path;
    return result.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool TToppyFTP::ChangeToParentDir(const QString &path, PreparedPath &prepared) {
    // mid(2) drops the "#:" in front; the slashes are turned only after the split, because the
    // helpers above look for '\' and ':'.
    prepared.remoteFolder = parentFolder(path).mid(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
    prepared.name = lastName(path);
    // GetCurrentDirectory below reports a failure by EFTPClientException, which passes through to
    // the caller.
    if (!FClient->SetCurrentDirectory(prepared.remoteFolder))
        return false;
    // A server that reports the folder in another form fails the operation.
    return FClient->GetCurrentDirectory().compare(prepared.remoteFolder, Qt::CaseInsensitive) == 0;
}

bool TToppyFTP::OpenComms(const QString &Server, const QString &UserName, const QString &Password,
                          qint32 Port) {
    // The setters come before Connect: a value that differs drops the connection, and Connect
    // returns at once when one is still open. Equal settings therefore reuse the log-on.
    FClient->SetServerName(Server);
    FClient->SetUserName(UserName);
    FClient->SetPassword(Password);
    FClient->SetServerPort(Port);
    FClient->Connect();
    return FClient->connected();
}

bool TToppyFTP::CloseComms() {
    FClient->Disconnect();
    return true;
}

bool TToppyFTP::MkDir(const QString &Path) {
    PreparedPath prepared;
    return ChangeToParentDir(NormalizeSlashes(Path), prepared) &&
           FClient->CreateDirectory(prepared.name);
}

bool TToppyFTP::listingContains(const QString &path, const QString &prefix, bool emptyNameCounts) {
    PreparedPath prepared;
    if (!ChangeToParentDir(NormalizeSlashes(path), prepared))
        return false;
    const QString listing = commaText(FClient->ListCurrentDirectory());
    // The name is empty when the path ends with a slash. The search text would then be the bare
    // prefix, which any line of that kind matches; only DirectoryExists accepts this.
    if (prepared.name.isEmpty() && !emptyNameCounts)
        return false;
    // Case counts here, although the folder check in ChangeToParentDir ignores it.
    return listing.contains(prefix + prepared.name, Qt::CaseSensitive);
}

bool TToppyFTP::FileExists(const QString &Path) {
    return listingContains(Path, QStringLiteral("F: "), false);
}

bool TToppyFTP::DirectoryExists(const QString &Path) {
    return listingContains(Path, QStringLiteral("D: "), true);
}

bool TToppyFTP::CopyFile(const QString &Source, const QString &Dest) {
    // A recorder path names no PC file.
    if (Source.startsWith(QStringLiteral("#:")))
        return false;
    const QString dest = NormalizeSlashes(Dest);
    PreparedPath prepared;
    if (!ChangeToParentDir(dest, prepared))
        return false;
    // A Dest ending in '\' leaves prepared.name empty, so the PC file's name is used:
    // "C:/tmp/x.tap" to "#:\ProgramFiles\" is stored as "/ProgramFiles/x.tap".
    const QString remoteName =
        dest.endsWith(QLatin1Char('\\')) ? pcFileName(Source) : prepared.name;
    return FClient->PutFile(Source, prepared.remoteFolder + QLatin1Char('/') + remoteName);
}

bool TToppyFTP::DeleteFile(const QString &Path) {
    PreparedPath prepared;
    if (!ChangeToParentDir(NormalizeSlashes(Path), prepared) || !FClient->DeleteFile(prepared.name))
        return false;
    // The server's consent is not enough: the parent is listed again, and the name must be gone
    // from it.
    return !FileExists(Path);
}

bool TToppyFTP::RmDir(const QString &Path) {
    PreparedPath prepared;
    if (!ChangeToParentDir(NormalizeSlashes(Path), prepared) ||
        !FClient->RemoveDirectory(prepared.name))
        return false;
    return !DirectoryExists(Path);
}
