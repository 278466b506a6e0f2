#pragma once

#include <QList>
#include <QString>

// A link found in a pane's text: its first pane position and its length.
struct LinkRange {
    int start;
    int length;
};

// Finds every link that starts with the keyword (exact case, also inside a
// word) in text whose first character stands at pane position basePosition.
// A link runs to the first blank, searched from its firstScanIndex-th
// character on, or to the end of the text, and is at most 100 characters long.
QList<LinkRange> FindLinks(const QString &text, const QString &keyword, int firstScanIndex,
                           int basePosition);
