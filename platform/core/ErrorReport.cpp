/*
 * Sends an error message to a modal box or, while recording is on, to a list in one static state
 * shared by all callers. Turning recording off keeps the list; only clearRecorded empties it.
 */
#include "platform/core/ErrorReport.h"

#include <QMessageBox>

namespace platform {
namespace {
struct State {
    bool recording = false;
    QStringList reports;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

void ErrorReport::report(const QString &message, QWidget *parent)
{
    if (state().recording) {
        state().reports.append(message);
        return;
    }
    QMessageBox::critical(parent, QStringLiteral("Error"), message);
}

void ErrorReport::setRecording(bool on) { state().recording = on; }
bool ErrorReport::isRecording() { return state().recording; }
QStringList ErrorReport::recorded() { return state().reports; }
void ErrorReport::clearRecorded() { state().reports.clear(); }

} // namespace platform
