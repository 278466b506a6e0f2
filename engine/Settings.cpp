// The settings file "Pellwick.ini" beside the installer: the link choice, the
// FTP settings and the switch that skips the configuration screens.
#include "engine/EditText.h"
#include "engine/FtpDefaults.h"
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/MessageText.h"
#include "engine/RadioGroup.h"
#include "platform/ini/IniFile.h"
#include "platform/core/UserDateTime.h"
#include "platform/protect/DataProtection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString SettingsFileName = QStringLiteral("Pellwick.ini");
const QString IntroSection = QStringLiteral("Intro");
const QString CommsSection = QStringLiteral("Comms Settings");
const QString FtpSection = QStringLiteral("FTP Settings");
const QString ApplicationSection = QStringLiteral("Application Settings");

// A stored item number selects that item; below 0 nothing, above the last item the last.
void selectStoredItem(TRadioGroup *group, int item) {
    group->setItemIndex(item < 0 ? -1 : std::min(item, int(group->items().size()) - 1));
}

// A clear password is taken as it stands (the next write seals it); a sealed
// one that does not open counts as absent.
QString storedPassword(const platform::IniFile &ini) {
    const QString stored =
        ini.readString(FtpSection, QStringLiteral("Password"), DefaultFtpPassword());
    if (!platform::DataProtection::isProtected(stored))
        return stored;
    return platform::DataProtection::unprotect(stored).value_or(DefaultFtpPassword());
}

QString storedAt() {
    const QDateTime now = QDateTime::currentDateTime();
    return platform::userShortDate(now.date()) + QLatin1Char(' ') +
           platform::userLongTime(now.time());
}

} // namespace

void TMainForm::ReadSettings() {
    const QString file = pcPath(m_state.AppDir + SettingsFileName);
    if (!QFileInfo::exists(file))
        return;
    const platform::IniFile ini(file);
    // A masked field takes what fits in it; a value edited by hand that does
    // not fit is named in the log, since the field shows it cut.
    const auto fill = [&](TMaskEdit *field, const QString &key, const QString &defaultValue) {
        const QString value = ini.readString(FtpSection, key, defaultValue);
        field->setText(value);
        if (field->text() != value || !field->hasAcceptableInput())
            AddLog(QStringLiteral("Error: Value ") + Quoted(value) + QStringLiteral(" of ") +
                   Quoted(key) + QStringLiteral(" in settings file ") + Quoted(ini.path()) +
                   QStringLiteral(" does not fit its field"));
    };
    selectStoredItem(CommsSeln, ini.readInteger(CommsSection, QStringLiteral("Mode"), 0));
    fill(IPA1, QStringLiteral("IP Field 1"), QStringLiteral("192"));
    fill(IPA2, QStringLiteral("IP Field 2"), QStringLiteral("168"));
    fill(IPA3, QStringLiteral("IP Field 3"), QStringLiteral("1"));
    fill(IPA4, QStringLiteral("IP Field 4"), QStringLiteral("77"));
    setEditText(ServerName,
                ini.readString(FtpSection, QStringLiteral("Server Name"), DefaultFtpHostName()));
    // After the fields, whose change handlers select an item on their own.
    selectStoredItem(ServerIDSeln, ini.readInteger(FtpSection, QStringLiteral("IDType"), 0));
    fill(port, QStringLiteral("Port"), QStringLiteral("21"));
    setEditText(UserName,
                ini.readString(FtpSection, QStringLiteral("Username"), QStringLiteral("anonymous")));
    setEditText(Password, storedPassword(ini));
    m_state.NoConfigScreens =
        ini.readBool(ApplicationSection, QStringLiteral("NoConfigScreens"), false);
}

void TMainForm::WriteSettings() {
    // Errors pass to the caller: platform::IniWriteError when the file cannot be
    // written, platform::DataProtectionError when the password cannot be sealed
    // (it is then not written at all).
    platform::IniFile ini(pcPath(m_state.AppDir + SettingsFileName));
    ini.writeString(IntroSection, QStringLiteral("Aim"),
                    QStringLiteral("This is ini file for Pellwick"));
    ini.writeString(IntroSection, QStringLiteral("Stored: "), storedAt());
    ini.writeInteger(CommsSection, QStringLiteral("Mode"), CommsSeln->itemIndex());
    ini.writeString(FtpSection, QStringLiteral("IP Field 1"), IPA1->text());
    ini.writeString(FtpSection, QStringLiteral("IP Field 2"), IPA2->text());
    ini.writeString(FtpSection, QStringLiteral("IP Field 3"), IPA3->text());
    ini.writeString(FtpSection, QStringLiteral("IP Field 4"), IPA4->text());
    ini.writeString(FtpSection, QStringLiteral("Server Name"), ServerName->text());
    ini.writeInteger(FtpSection, QStringLiteral("IDType"), ServerIDSeln->itemIndex());
    ini.writeString(FtpSection, QStringLiteral("Port"), port->text());
    ini.writeString(FtpSection, QStringLiteral("Username"), UserName->text());
    ini.writeString(FtpSection, QStringLiteral("Password"),
                    platform::DataProtection::protect(Password->text()));
    ini.writeBool(ApplicationSection, QStringLiteral("NoConfigScreens"), false);
    ini.save();
}
