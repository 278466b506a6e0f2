#pragma once

#include <QString>

class TWinInetFTPClient;

// The FTP link: the recorder's folder and file operations on recorder paths
// ("#:\ProgramFiles\x.tap", '/' accepted as well) over the FTP client that the
// main window owns. Every operation blocks and answers with a Boolean; the
// recorder path "#:\a\b" is the server path "/a/b".
class TToppyFTP {
public:
    explicit TToppyFTP(TWinInetFTPClient *client);

    // Logs on unless the client is still connected with these settings.
    bool OpenComms(const QString &Server, const QString &UserName, const QString &Password,
                   qint32 Port);
    bool CloseComms();
    bool MkDir(const QString &Path);
    // Whether the parent folder's listing holds "F: " and the name somewhere
    // (a test for a piece of text: a longer name that begins with it counts).
    bool FileExists(const QString &Path);
    bool DirectoryExists(const QString &Path);
    // Uploads the PC file Source to Dest, a recorder file or, ending in '\', folder.
    bool CopyFile(const QString &Source, const QString &Dest);
    bool DeleteFile(const QString &Path);
    bool RmDir(const QString &Path);

private:
    // Every '/' becomes '\'.
    static QString NormalizeSlashes(const QString &path);

    // The parts of a recorder path after the change to its parent folder.
    struct PreparedPath {
        QString remoteFolder; // "/a" for "#:\a\b"
        QString name;         // "b"; empty when the path ends with '\'
    };
    // Makes the path's parent the current remote folder and checks it.
    bool ChangeToParentDir(const QString &path, PreparedPath &prepared);
    bool listingContains(const QString &path, const QString &prefix, bool emptyNameCounts);

    TWinInetFTPClient *FClient;
};
