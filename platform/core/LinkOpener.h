#pragma once

#include <QString>

namespace platform {

// Opens a link clicked in a text pane with the desktop's handler. Only web
// addresses ("http:", "https:") and mail addresses ("mailto:") are opened;
// any other text is refused, so a pane can never start a program or open a file.
// Returns whether the text was handed to the desktop.
bool openLink(const QString &linkText);

// Whether openLink would hand the text to the desktop.
bool isOpenableLink(const QString &linkText);

} // namespace platform
