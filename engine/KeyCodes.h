#pragma once

class QKeyEvent;

// The key's code in the numbering the installer reports (F1 is 112, 'A' is 65,
// Enter 13, Escape 27); never 0, so any key ends a wait for a key.
int VirtualKeyCode(const QKeyEvent &event);

inline constexpr int kKeyF1 = 112;
