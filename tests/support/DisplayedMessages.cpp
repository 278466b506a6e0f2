/*
 * Records what the progress pane shows by listening to its document's change signal. Each new
 * non-empty text is stored with the message timer's interval at that instant, and the queries read
 * that list. Recorded and expected entries go through one formatting helper, so they can be
 * compared as plain strings.
 */
#include "DisplayedMessages.h"

#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ScaledTimer.h"

#include <QTextDocument>
#include <cmath>

namespace testsupport {

DisplayedMessages::DisplayedMessages(TMainForm &form) : m_form(form) {
    connect(form.ProgressLabel1->document(), &QTextDocument::contentsChanged, this,
            &DisplayedMessages::paneChanged);
}

void DisplayedMessages::paneChanged() {
    // A message clears the line, then writes its text; marking its links
    // changes the text's format only.
    const QString text = m_form.ProgressLabel1->PaneText();
    // Clearing the line resets m_lastSeen, so the same text shown twice is recorded twice; a
    // change of format alone leaves the text equal and adds nothing.
    if (text != m_lastSeen && !text.isEmpty()) {
        const platform::ScaledTimer *timer = m_form.ShowMessageTimer;
        m_shown.append({text, timer->isActive() ? timer->interval() : -1});
    }
    m_lastSeen = text;
}

std::optional<int> DisplayedMessages::timeOf(const QString &text) const {
    for (const Shown &s : m_shown)
        if (s.text == text)
            return s.displayMs;
    return std::nullopt;
}

namespace {
QString withTime(const QString &text, int displayMs) {
    return text + (displayMs < 0 ? QStringLiteral(" [until replaced]")
                                 : QStringLiteral(" [%1 ms]").arg(displayMs));
}
} // namespace

QStringList DisplayedMessages::timedTexts() const {
    QStringList list;
    for (const Shown &s : m_shown)
        list << withTime(s.text, s.displayMs);
    return list;
}

QString DisplayedMessages::timed(const QString &text, double seconds) {
    return withTime(text, formulaMs(seconds));
}

int DisplayedMessages::formulaMs(double seconds) {
    if (seconds < 0)
        return -1;
    // For example, 2.5 s gives 2550 ms, and 0 s still gives 50 ms.
    return int(std::lround(1000.0 * seconds + 50.0));
}

} // namespace testsupport
