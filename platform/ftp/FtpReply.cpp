#include "platform/ftp/FtpReply.h"

#include "platform/core/Windows1252.h"

#include <algorithm>

namespace platform {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code of a line that starts with three digits, the first 1 to 5; else 0.
int leadingCode(const QByteArray &line) {
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    if (line[0] < '1' || line[0] > '5')
        return 0;
    return line.left(3).toInt();
}

} // namespace

QString FtpReply::text() const {
    QString result;
    for (const QString &line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

bool FtpReply::canAnswer(std::initializer_list<int> positive) const {
    return (code >= 400 && code < 600) ||
           std::find(positive.begin(), positive.end(), code) != positive.end();
}

void FtpReplyReader::clear() {
    m_buffer.clear();
    m_partial = {};
    m_inMultiLine = false;
}

FtpReplyReader::Result FtpReplyReader::takeLine(QByteArray &line) {
    const qsizetype end = m_buffer.indexOf('\n');
    // The line without its CR LF, as far as it came: a CR at the end of what
    // came may be the line end's, so the bound holds however the bytes arrive.
    const qsizetype known = end >= 0 ? end : m_buffer.size();
    const qsizetype length = known > 0 && m_buffer[known - 1] == '\r' ? known - 1 : known;
    if (length > maxLineLength)
        return Result::TooLong;
    if (end < 0)
        return Result::NeedMore;
    line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return Result::Complete;
}

FtpReplyReader::Result FtpReplyReader::next(FtpReply &reply) {
    for (;;) {
        QByteArray line;
        const Result taken = takeLine(line);
        if (taken != Result::Complete)
            return taken;
        const int code = leadingCode(line);
        const char separator = line.size() > 3 ? line[3] : ' ';
        if (!m_inMultiLine) {
            if (code == 0 || (separator != ' ' && separator != '-'))
                return Result::Malformed;
            m_partial = {code, {decodeWindows1252(line)}};
            m_inMultiLine = separator == '-';
        } else {
            if (m_partial.lines.size() >= maxReplyLines)
                return Result::TooLong;
            m_partial.lines.append(decodeWindows1252(line));
            if (code == m_partial.code && separator == ' ')
                m_inMultiLine = false;
        }
        if (!m_inMultiLine) {
            reply = m_partial;
            m_partial = {};
            return Result::Complete;
        }
    }
}

} // namespace platform
