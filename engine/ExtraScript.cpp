// The choice of one extra script among the other "Installer*.cfg" files.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "engine/ScriptText.h"
#include "platform/core/PcMask.h"
#include "platform/core/Waits.h"

#include <QDir>
#include <QGroupBox>

namespace {
// The label of a candidate: its last "##Summary:" line (at most 50
// characters, trimmed), else its file name.
QString summaryOf(const QString &fileName)
{
    QString label;
    const QString keyword = QStringLiteral("##Summary:");
    for (const QString &line : ReadTextLines(fileName).lines)
        if (line.startsWith(keyword))
            label = TrimControl(line.mid(keyword.size(), 50));
    return label.isEmpty() ? fileName : label;
}
} // namespace

void TMainForm::SelectConfigFile(QString &fileName)
{
    EngineState &s = m_state;
    // Any entry, folders too, matched as the original platform's search matches.
    const QStringList found = QDir::current().entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    int count = 0;
    for (const QString &name : found) {
        if (count == kMaxExtraScripts)
            break;
        // Only the exact name of the main script is passed over.
        if (platform::matchesPcMask(name, QStringLiteral("Installer*.cfg")) &&
            name != QStringLiteral("Installer.cfg"))
            s.FileList[size_t(count++)] = name;
    }
    if (count == 0) {
        fileName.clear();
        return;
    }
    if (count == 1) {
        fileName = s.FileList[0];
        return;
    }

    QList<QPair<QString, QString>> candidates; // name, label
    for (int i = 0; i < count; ++i)
        candidates.append({s.FileList[size_t(i)], summaryOf(s.FileList[size_t(i)])});
    // By the first character of the label only; equal ones keep their search order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        return a.second.at(0).unicode() < b.second.at(0).unicode();
    });
    QStringList labels;
    for (const auto &c : candidates)
        labels << c.second;
    FileSelect->setItems(labels);
    FileSelect->setItemIndex(0);

    QPalette p = CfgSeln->palette();
    p.setColor(QPalette::Window, ProgressLabel1->palette().color(QPalette::Base));
    p.setColor(QPalette::WindowText, ProgressLabel1->palette().color(QPalette::Text));
    CfgSeln->setPalette(p);
    CfgSeln->show();

    s.CfgFileChosen = false;
    platform::waitUntil([&s] { return s.CfgFileChosen || s.CloseRequested; });
    CfgSeln->hide();
    const int chosen = std::max(0, FileSelect->itemIndex());
    fileName = candidates.at(chosen).first;
}
