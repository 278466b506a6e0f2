#include "WindowsInstallFolder.h"

#include "PictureBytes.h"
#include "platform/core/Windows1252.h"


#include <algorithm>

namespace testsupport {
namespace {

QString recorderPath(const QString &belowProgramFiles) {
    return QStringLiteral("\\ProgramFiles\\") + QString(belowProgramFiles).replace(u'/', u'\\');
}

} // namespace

QList<WindowsInstallFolder::File> WindowsInstallFolder::files(Names names) {
    QList<File> files = {
        // A bare name: "Source" beside the installer, both in other case.
        {QStringLiteral("SOURCE/Demo.TAP"), QStringLiteral("demo.tap"),
         QStringLiteral("Auto Start/demo.tap"), QByteArray(70000, 'd')},
        // A path with '\', every name in other case.
        {QStringLiteral("SOURCE/Docs/MANUAL.TXT"), QStringLiteral("Source\\docs\\manual.txt"),
         QStringLiteral("Docs/Manual.txt"), "manual\r\n"},
        // Taken by "*.*": a name without a dot too, names as the disk has them.
        {QStringLiteral("EXTRAS/README"), QString(), QStringLiteral("Extras/README"), "readme"},
        {QStringLiteral("EXTRAS/Skin.INI"), QString(), QStringLiteral("Extras/Skin.INI"), "[skin]"},
        {QStringLiteral("EXTRAS/logo.bmp"), QString(), QStringLiteral("Extras/logo.bmp"),
         QByteArray(3000, 'b')},
    };
    // A bare name outside ASCII, on the disk in other case (as UTF-8, as Linux keeps
    // names), copied into a recorder folder whose name is outside ASCII too.
    if (names == Names::WithCodePage)
        files.append({QStringLiteral("SOURCE/grüße €.TAP"), QStringLiteral("Grüße €.tap"),
                      QStringLiteral("Café/Grüße €.tap"), QByteArray(5000, 'g')});
    return files;
}

QString WindowsInstallFolder::copiedName(const File &file) {
    const QString path = file.inScript.isEmpty() ? file.onDisk : file.inScript;
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString WindowsInstallFolder::foundMessage(const File &file) {
    return QStringLiteral("on the recorder: ") + file.onRecorder;
}

QStringList WindowsInstallFolder::recorderFolders(Names names) {
    QStringList folders = {QStringLiteral("Auto Start"), QStringLiteral("Docs"),
                           QStringLiteral("Extras")};
    if (names == Names::WithCodePage)
        folders << QStringLiteral("Café");
    return folders;
}

QByteArray WindowsInstallFolder::script(Names names) {
    QStringList lines = {
        QStringLiteral("Title: ") + title(),
        QStringLiteral("MsgTime: 0"),
        // A blank after the colon and a final separator, as Windows users write it.
        QStringLiteral("SaveLog to: Logs\\"),
        QStringLiteral("SuccessTxtFile: Texts\\Done.txt"),
        QStringLiteral("ErrorTxtFile: Texts\\Failed.txt"),
    };
    for (const QString &folder : recorderFolders(names))
        lines << QStringLiteral("MkDir: ") + recorderPath(folder) + u'\\';
    for (const File &file : files(names))
        if (!file.inScript.isEmpty())
            lines << QStringLiteral("CopyFile: ") + file.inScript + QStringLiteral(" to ") +
                         recorderPath(file.onRecorder);
    lines << QStringLiteral("CopyFile: Extras\\*.* to \\ProgramFiles\\Extras\\");
    // Each name read back from the recorder as the link lists it.
    for (const File &file : files(names))
        lines << QStringLiteral("FileConditional: #:") + recorderPath(file.onRecorder)
              << QStringLiteral("ShowMessage: ") + foundMessage(file)
              << QStringLiteral("EndCondition:");
    // PC statements on bare names ("Destination") and a drive letter path.
    lines << QStringLiteral("FileConditional: Flag.txt")
          << QStringLiteral("ShowMessage: flag found") << QStringLiteral("EndCondition:")
          << QStringLiteral("DeleteFile: old.txt") << QStringLiteral("MkDir: C:\\Saved\\New\\")
          << QStringLiteral("RmDir: C:\\Saved\\Empty");
    return platform::encodeWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
        .value_or(QByteArray());
}

QByteArray WindowsInstallFolder::settings(int linkItem, quint16 port, const QString &user,
                                          const QString &password) {
    return QStringLiteral("; typed in Notepad\r\n"
                          "[comms settings]\r\n"
                          "mode = %1\r\n"
                          "\r\n"
                          "[FTP Settings]\r\n"
                          "IP Field 1 = 127 \r\n" // a blank left at the end
                          "IP Field 2 = \"0\"\r\n"
                          "IP Field 3 = '0'\r\n"
                          "IP Field 4 =\t1\r\n"
                          "IDType = 0\r\n"
                          "Port = %2\r\n"
                          "Username = \"%3\"\r\n"
                          "Password = '%4'\r\n"
                          "\r\n"
                          "[Application Settings]\r\n"
                          "NoConfigScreens = 1\r\n")
        .arg(linkItem)
        .arg(port)
        .arg(user, password)
        .toUtf8();
}

void WindowsInstallFolder::layOut(const TempInstallerFolder &folder, int linkItem, Names names,
                                  quint16 port, const QString &user, const QString &password) {
    folder.writeFile(QStringLiteral("INSTALLER.CFG"), script(names));
    folder.writeFile(QStringLiteral("pellwick.INI"), settings(linkItem, port, user, password));
    for (const File &file : files(names))
        folder.writeFile(file.onDisk, file.bytes);
    folder.writeFile(QStringLiteral("destination/FLAG.TXT"), "flag");
    folder.writeFile(QStringLiteral("destination/Old.TXT"), "old");
    folder.makeDir(QStringLiteral("c:/SAVED/empty"));
    folder.makeDir(QStringLiteral("LOGS"));
    folder.writeFile(QStringLiteral("texts/DONE.TXT"), successText().toUtf8());
    folder.writeFile(QStringLiteral("SPLASH.JPG"), pictureBytes({320, 200}, "JPG", Qt::darkGreen));
    // Files that are no wave data: each sound the run plays leaves a log line.
    for (const char *sound : {"comms ok.WAV", "COPY_DELETE OK.wav", "mkdir_deldir ok.wav"})
        folder.writeFile(QString::fromLatin1(sound), "no wave");
    folder.copyFromBinDir(QStringLiteral("XP.DLL"), QStringLiteral("xp.dll"));
}

} // namespace testsupport
