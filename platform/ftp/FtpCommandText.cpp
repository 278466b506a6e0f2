/*
 * Translates between FTP text and program values: ports in passive replies, the address argument
 * of an active connection, paths in replies, and line ends of text transfers. The functions keep
 * no state between calls; the line-end converters carry theirs in a reference argument, which the
 * caller must pass on from block to block.
 */
#include "platform/ftp/FtpCommandText.h"

#include <QRegularExpression>

#include <optional>

namespace platform {

bool ftpPassivePort(const FtpReply &reply, bool extended, quint16 &port) {
    const QString text = reply.lines.join(QLatin1Char(' '));
    if (extended) {
        // The back-references demand the same delimiter throughout: "(|||6446|)" gives 6446.
        static const QRegularExpression re(QStringLiteral(R"(\((.)\1\1(\d{1,5})\1\))"));
        const QRegularExpressionMatch m = re.match(text);
        port = m.hasMatch() ? quint16(m.captured(2).toUInt()) : 0;
        // The range is checked on the full number, as the port was already narrowed to 16 bits;
        // port is meaningful only when the result is true.
        return m.hasMatch() && m.captured(2).toUInt() <= 65535;
    }
    static const QRegularExpression re(
        QStringLiteral(R"((\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}))"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    // The address of the reply is ignored: data goes to the control connection's peer.
    const uint high = m.captured(5).toUInt();
    const uint low = m.captured(6).toUInt();
    if (high > 255 || low > 255)
        return false;
    // The port comes as two bytes, high one first: "10,0,0,1,4,1" gives 4 * 256 + 1 = 1025.
    port = quint16(high * 256 + low);
    return true;
}

QString ftpPortArgument(const QHostAddress &address, quint16 port) {
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QStringLiteral("%1,%2,%3,%4,%5,%6")
            .arg(v4 >> 24)
            .arg((v4 >> 16) & 0xFF)
            .arg((v4 >> 8) & 0xFF)
            .arg(v4 & 0xFF)
            .arg(port >> 8)
            .arg(port & 0xFF);
    // Any address without an IPv4 form takes this shape, such as "|2|::1|1025|".
    return QStringLiteral("|2|%1|%2|").arg(address.toString()).arg(port);
}

namespace {

// A reply line without its code and separator ("257 ", "257-"); a line of a
// multi-line reply that carries no code stays as it is.
QStringView withoutCode(const QString &line) {
    const QStringView text(line);
    const bool coded =
        text.size() >= 3 && text[0].isDigit() && text[1].isDigit() && text[2].isDigit() &&
        (text.size() == 3 || text[3] == QLatin1Char(' ') || text[3] == QLatin1Char('-'));
    return coded ? text.mid(qMin<qsizetype>(4, text.size())) : text;
}

// The text between the first quote and the next single one, doubled quotes
// standing for one; no value when the text has no quote.
std::optional<QString> quotedText(QStringView text) {
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open < 0)
        return std::nullopt;
    QString path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            // A doubled quote is consumed as a pair, so "a""b" in quotes yields a"b; without a
            // closing quote the path runs to the end of the line.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                path += QLatin1Char('"');
                ++i;
                continue;
            }
            return path;
        }
        path += text[i];
    }
    return path;
}

} // namespace

QString ftpQuotedPath(const FtpReply &reply) {
    // Searched from the last line back, so a quoted path in the final line wins over one in
    // earlier text.
    for (qsizetype i = reply.lines.size() - 1; i >= 0; --i) {
        if (const std::optional<QString> path = quotedText(withoutCode(reply.lines[i])))
            return *path;
    }
    if (reply.lines.isEmpty())
        return {};
    // With no quotes anywhere, the first word after the code is taken: "257 /home is current"
    // gives "/home".
    return withoutCode(reply.lines.last()).toString().section(QLatin1Char(' '), 0, 0);
}

QByteArray ftpToNetworkLineEnds(const QByteArray &bytes, char &previous) {
    QByteArray wire;
    wire.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        // A '\n' that already follows '\r' is left alone, even when the '\r' ended the previous
        // block, because previous outlives the call.
        if (c == '\n' && previous != '\r')
            wire += '\r';
        wire += c;
        previous = c;
    }
    return wire;
}

QByteArray ftpFromNetworkLineEnds(const QByteArray &wire, bool &pendingCr) {
    QByteArray bytes;
    bytes.reserve(wire.size());
    for (const char c : wire) {
        // A '\r' is held back until the next byte shows whether it belongs to a line end, so
        // "\r\r\n" becomes "\r\n". One that ends the data is not in the result but remains noted
        // in pendingCr.
        if (pendingCr && c != '\n')
            bytes += '\r';
        pendingCr = c == '\r';
        if (!pendingCr)
            bytes += c;
    }
    return bytes;
}

} // namespace platform
