#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a script or result text file.
struct TextLines {
    bool opened = false; // false: a folder, or a file that could not be opened or read
    QStringList lines;
};

// Reads a whole text file into lines (see SplitTextLines).
TextLines ReadTextLines(const QString &path);

// Decodes a text file's bytes (UTF-8 when they are valid UTF-8, else
// Windows-1252) and splits them into lines: a line ends at CR LF, a lone CR
// or a lone LF, a Ctrl-Z ends the text, a last line without an end counts.
TextLines SplitTextLines(const QByteArray &bytes);

// The decoding of SplitTextLines, for text without line structure.
QString DecodeText(const QByteArray &bytes);
