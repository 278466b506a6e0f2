#pragma once

#include "TempInstallerFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

// An installation folder as a Windows user carries it over: names on the disk
// in other letter case than the script writes them, '\' paths, a "*.*" copy,
// result texts in a subfolder, "SPLASH.JPG", sounds and the USB library in
// other case, a settings file edited by hand, and a Windows-1252 script with
// CR LF line ends. The same script runs over either link.
//
// Every file the script copies is one entry of files(): one more entry is one
// more file copied, checked on the recorder, and compared between the links.
class WindowsInstallFolder {
public:
    // The names the folder holds: ASCII ones only (for a server that takes
    // names as UTF-8), or also "Grüße €.tap", which the script, being
    // Windows-1252, holds as the bytes of that code page.
    enum class Names { Ascii, WithCodePage };

    struct File {
        QString onDisk;     // its place in the installer's folder, as the disk spells it
        QString inScript;   // how a "CopyFile:" line names it; empty: the "*.*" copy takes it
        QString onRecorder; // where it arrives, below the recorder's "ProgramFiles"
        QByteArray bytes;
    };
    static QList<File> files(Names names);
    // The name a copy's messages give the file: as the script names it, or
    // as the disk spells it when the "*.*" copy found it.
    static QString copiedName(const File &file);
    // The message the script shows when it finds the file on the recorder.
    static QString foundMessage(const File &file);

    // The recorder folders (below "ProgramFiles") the script makes first.
    static QStringList recorderFolders(Names names);

    static QString title() { return QStringLiteral("Windows Folder"); }
    // The log file, where "SaveLog to:" puts it, and the success text, as the
    // disk spells them.
    static QString logFile() { return QStringLiteral("LOGS/Windows Folder_log.txt"); }
    static QString successText() { return QStringLiteral("Install done.\r\nSee you."); }

    // Lays the folder out. The settings file selects the link item and holds the
    // FTP settings (typed by hand, with blanks and quotes) and switches the
    // configuration screens off.
    static void layOut(const TempInstallerFolder &folder, int linkItem, Names names,
                       quint16 port = 21, const QString &user = QStringLiteral("anonymous"),
                       const QString &password = QStringLiteral("guest"));
    static QByteArray settings(int linkItem, quint16 port, const QString &user,
                               const QString &password);
    static QByteArray script(Names names);
};

} // namespace testsupport
