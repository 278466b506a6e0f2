#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The platform's standard error report (Application.HandleException): a modal
// error box in the program. In recording mode (tests) the report is kept
// instead, so that it never blocks.
class ErrorReport {
public:
    static void report(const QString &message, QWidget *parent = nullptr);

    static void setRecording(bool on);
    static bool isRecording();
    static QStringList recorded();
    static void clearRecorded();
};

} // namespace platform
