#pragma once

#include <QByteArray>
#include <QStringList>

#include <initializer_list>

namespace platform {

// One reply of the server: a three-digit code and its lines as received
// (Windows-1252 text, as names are sent).
struct FtpReply {
    int code = 0;
    QStringList lines;

    // The lines, each ended by CR LF, as the server sent them.
    QString text() const;
    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isCompletion() const { return code >= 200 && code < 300; }
    bool isIntermediate() const { return code >= 300 && code < 400; }
    // Whether the reply can answer a command whose other replies are the
    // given ones: an error (4xx, 5xx) can answer any command.
    bool canAnswer(std::initializer_list<int> positive) const;
};

// Cuts the bytes of the control connection into replies (single- and
// multi-line). Line length and reply size are bounded, so a server cannot make
// the client hold an unbounded amount of text.
class FtpReplyReader {
public:
    static constexpr int maxLineLength = 8192;
    static constexpr int maxReplyLines = 1000;

    enum class Result { NeedMore, Complete, Malformed, TooLong };

    void feed(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next whole reply from the buffer when there is one.
    Result next(FtpReply &reply);
    void clear();

private:
    Result takeLine(QByteArray &line);

    QByteArray m_buffer;
    FtpReply m_partial;
    bool m_inMultiLine = false;
};

} // namespace platform
