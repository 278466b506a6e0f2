// Any bytes from a server's control connection, cut into pieces as the network
// may cut them: the reader gives the same replies however the bytes arrive,
// each one well formed and within the reader's bounds, and the readers of a
// reply's text (the quoted path, the passive port) take any of them.
#include "platform/ftp/FtpCommandText.h"
#include "platform/ftp/FtpReply.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

namespace {

using platform::FtpReply;
using platform::FtpReplyReader;
using Result = FtpReplyReader::Result;

struct Outcome {
    std::vector<FtpReply> replies;
    Result end = Result::NeedMore; // what the reader said last
};

// Feeds the bytes in pieces of the given sizes (cycled; 0 is one byte) and
// takes every reply as soon as it is whole, as the session does; a malformed
// or overlong reply ends the reading.
Outcome readAll(const QByteArray &bytes, const QByteArray &pieces) {
    FtpReplyReader reader;
    Outcome outcome;
    for (qsizetype at = 0, i = 0; at < bytes.size(); ++i) {
        const qsizetype size =
            pieces.isEmpty() ? bytes.size() : 1 + uchar(pieces[i % pieces.size()]) % 64;
        reader.feed(bytes.mid(at, size));
        at += size;
        FtpReply reply;
        while ((outcome.end = reader.next(reply)) == Result::Complete)
            outcome.replies.push_back(reply);
        if (outcome.end != Result::NeedMore)
            break;
    }
    return outcome;
}

bool startsWithCode(const QString &line, int code) {
    return line.size() >= 3 && line.left(3) == QString::number(code);
}

void checkReply(const FtpReply &reply) {
    FUZZ_CHECK(reply.code >= 100 && reply.code <= 599);
    FUZZ_CHECK(!reply.lines.isEmpty());
    FUZZ_CHECK(reply.lines.size() <= FtpReplyReader::maxReplyLines + 1);
    QString text;
    for (const QString &line : reply.lines) {
        FUZZ_CHECK(line.size() <= FtpReplyReader::maxLineLength);
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        text += line + QStringLiteral("\r\n");
    }
    FUZZ_CHECK(reply.text() == text);
    // The first line opens the reply with its code, the last closes it.
    const QString &first = reply.lines.first();
    const QString &last = reply.lines.last();
    FUZZ_CHECK(startsWithCode(first, reply.code));
    FUZZ_CHECK(startsWithCode(last, reply.code));
    FUZZ_CHECK(last.size() == 3 || last[3] == QLatin1Char(' '));
    if (reply.lines.size() > 1)
        FUZZ_CHECK(first[3] == QLatin1Char('-'));

    const QString path = platform::ftpQuotedPath(reply);
    FUZZ_CHECK(path.size() <= text.size());
    quint16 port = 0;
    for (const bool extended : {false, true}) {
        if (platform::ftpPassivePort(reply, extended, port))
            FUZZ_CHECK(text.contains(QString::number(extended ? port : port % 256)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte says how many of the next bytes give the piece sizes.
    const qsizetype pieceCount = qMin<qsizetype>(data[0] % 8, qsizetype(size - 1));
    const QByteArray pieces(reinterpret_cast<const char *>(data + 1), pieceCount);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1 + pieceCount),
                           qsizetype(size - 1 - size_t(pieceCount)));

    const Outcome whole = readAll(bytes, {});
    const Outcome cut = readAll(bytes, pieces);
    FUZZ_CHECK(whole.end == cut.end);
    FUZZ_CHECK(whole.replies.size() == cut.replies.size());
    for (size_t i = 0; i < whole.replies.size(); ++i) {
        FUZZ_CHECK(whole.replies[i].code == cut.replies[i].code);
        FUZZ_CHECK(whole.replies[i].lines == cut.replies[i].lines);
        checkReply(whole.replies[i]);
    }
    return 0;
}
