#pragma once

#include "tests/support/FtpServerProcess.h"

#include <QStringList>

namespace testsupport {

// Starts the server with the folders (remote paths) made and open for every
// user. The test is skipped where this machine cannot run the server; a server
// that can run but does not start, or a folder that cannot be made, fails it
// (fatally, so a fixture's SetUp stops the test). Whether the server runs:
// when not, the test returns at once.
bool startOrSkip(FtpServerProcess &server, const QStringList &openFolders = {});

} // namespace testsupport
