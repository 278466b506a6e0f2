// PC paths as the script and the installer name them, found on the disk.
#include "engine/MainForm.h"
#include "engine/MessageText.h"
#include "platform/core/PcPath.h"

// Finds the path on the disk and, as a side effect, logs any name that matched several entries,
// once per folder and name, however often the path is looked up.
QString TMainForm::pcPath(const QString &path) {
    const platform::PcPathLookup found = platform::lookUpPcPath(path);
    for (const platform::PcNameChoice &choice : found.choices) {
        const QString key = choice.folder + QLatin1Char('/') + choice.name;
        if (m_loggedNameChoices.contains(key))
            continue;
        m_loggedNameChoices.insert(key);
        QStringList variants;
        for (const QString &variant : choice.variants)
            variants << Quoted(variant);
        // The first variant is reported as the one in use, so a choice must hold at least one
        // variant and list the chosen one first.
        AddLog(QStringLiteral("Several names match ") + Quoted(choice.name) +
               QStringLiteral(" without regard to case in directory ") + Quoted(choice.folder) +
               QStringLiteral(": ") + variants.join(QStringLiteral(", ")) +
               QStringLiteral("; using ") + Quoted(choice.variants.first()));
    }
    return found.path;
}
