#include "engine/ScriptText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/core/Windows1252.h"

namespace {
constexpr char kCtrlZ = 26;
}

QString DecodeText(const QByteArray &bytes) {
    // Stateless: a sequence cut off at the end is an error, not a pending state.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return platform::decodeWindows1252(bytes);
}

TextLines SplitTextLines(const QByteArray &bytes) {
    TextLines result;
    result.opened = true;
    const qsizetype end = bytes.indexOf(kCtrlZ);
    const QString text = DecodeText(end < 0 ? bytes : bytes.left(end));
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        result.lines.append(text.mid(lineStart, i - lineStart));
        i += (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        lineStart = i;
    }
    if (lineStart < text.size())
        result.lines.append(text.mid(lineStart));
    return result;
}

TextLines ReadTextLines(const QString &path) {
    // Folders, and pipes or devices that could block or never end, are not
    // text files.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return SplitTextLines(bytes);
}
