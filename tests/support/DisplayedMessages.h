#pragma once

#include <QList>
#include <QStringList>
#include <QObject>
#include <QString>
#include <optional>

class TMainForm;

namespace testsupport {

// Every message the progress line displays, with the display time its timer
// was given at that moment: logical milliseconds of the time source, or -1
// when no timer runs (a message that stays until the next one replaces it).
// Log-only messages are never displayed, so they are not here.
class DisplayedMessages : public QObject {
public:
    struct Shown {
        QString text;
        int displayMs;
    };

    // Watches the window's progress line from now on.
    explicit DisplayedMessages(TMainForm &form);

    // The display time of the first displayed message with that text.
    std::optional<int> timeOf(const QString &text) const;
    // Each displayed message as timed() writes it, in order.
    QStringList timedTexts() const;
    void clear() { m_shown.clear(); }

    // The timer a display time in seconds gives: 1000 x time + 50 ms, rounded;
    // -1 for a negative time, which starts no timer.
    static int formulaMs(double seconds);
    // A message with the display time the formula gives for seconds, as
    // "text [n ms]" or "text [until replaced]": readable in a failure.
    static QString timed(const QString &text, double seconds);

private:
    void paneChanged();

    TMainForm &m_form;
    QString m_lastSeen;
    QList<Shown> m_shown;
};

} // namespace testsupport
