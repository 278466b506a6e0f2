#pragma once

// A receiver connected to the recorder stand-in, loaded from a temporary
// installer folder as the program loads it, for the USB benchmarks.

#include "usblink/TopfieldReceiver.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class UsbBench {
public:
    UsbBench();
    ~UsbBench();

    bool isReady() const { return m_receiver && m_receiver->FConnected; }
    TTopfieldReceiver &receiver() { return *m_receiver; }
    // The installer folder (with its final '/') and the recorder's disk inside it.
    QString folder() const { return m_folder.path() + QLatin1Char('/'); }
    QString disk() const { return folder() + QStringLiteral("Disk/"); }

    // Runs one copy to its end; false when it does not start or ends failed.
    bool copy(const QString &source, const QString &dest);

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TTopfieldReceiver> m_receiver;
};

// Runs the registered benchmarks inside a Qt application (the receiver's window needs one).
int runBenchmarks(int argc, char **argv);
