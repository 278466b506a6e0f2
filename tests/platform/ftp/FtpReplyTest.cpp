/*
 * Checks the reader that cuts FTP replies out of a stream of bytes. Bytes go in through feed() in
 * pieces of whatever size, and next() then gives one whole reply, asks for more, or reports that
 * the stream is malformed or over a bound. The reader keeps what is left over, so one feed may
 * hold the end of one reply and the start of the next. The tests cover the form of a reply, the
 * bounds on line length and line count, and how the bytes are split.
 */
#include "platform/ftp/FtpReply.h"

#include <gtest/gtest.h>

using platform::FtpReply;
using platform::FtpReplyReader;
using Result = FtpReplyReader::Result;

namespace {

// The code and the line count matter for complete replies only, so the other cases put 0 there.
struct ReplyCase {
    const char *name;
    QByteArray bytes;
    Result result;
    int code;
    int lineCount;
};

class FtpReplyReaderCases : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(FtpReplyReaderCases, readsTheFirstReply) {
    const ReplyCase &c = GetParam();
    FtpReplyReader reader;
    reader.feed(c.bytes);
    FtpReply reply;
    ASSERT_EQ(reader.next(reply), c.result);
    if (c.result == Result::Complete) {
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.lines.size(), c.lineCount);
    }
}

// The line has a proper end and a valid code, so its length is the only ground for refusing it.
const QByteArray longLine = "220 " + QByteArray(FtpReplyReader::maxLineLength + 10, 'x') + "\r\n";
// Gives maxReplyLines + 3 lines, counting the first and the last. The reply is well formed and
// complete, so only the bound on lines can fail it.
QByteArray manyLines() {
    QByteArray bytes = "220-start\r\n";
    for (int i = 0; i < FtpReplyReader::maxReplyLines + 1; ++i)
        bytes += "more\r\n";
    return bytes + "220 end\r\n";
}

// A reply of several lines ends at its opening code followed by a blank. Neither "220-not the end"
// nor "150 y" inside a 211 reply closes it, and both count as lines. In a first line the code must
// lie in range, so 620 is malformed, and a blank, a hyphen or the line end must follow it.
// overlongUnterminated has no line end at all: the reader has to give up there instead of
// buffering without limit.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpReplyReaderCases,
    ::testing::Values(
        ReplyCase{"single", "220 Ready\r\n", Result::Complete, 220, 1},
        ReplyCase{"bareLineFeed", "230 Logged in\n", Result::Complete, 230, 1},
        ReplyCase{"codeOnly", "200\r\n", Result::Complete, 200, 1},
        ReplyCase{"multiLine", "220-Welcome\r\n one\r\n220-not the end\r\n220 Ready\r\n",
                  Result::Complete, 220, 4},
        ReplyCase{"multiLineOtherCodeInside", "211-Features\r\n 150 x\r\n150 y\r\n211 End\r\n",
                  Result::Complete, 211, 4},
        ReplyCase{"incomplete", "220 Rea", Result::NeedMore, 0, 0},
        ReplyCase{"incompleteMultiLine", "220-Welcome\r\n", Result::NeedMore, 0, 0},
        ReplyCase{"noCode", "hello there\r\n", Result::Malformed, 0, 0},
        ReplyCase{"codeOutOfRange", "620 What\r\n", Result::Malformed, 0, 0},
        ReplyCase{"badSeparator", "220xReady\r\n", Result::Malformed, 0, 0},
        ReplyCase{"overlongLine", longLine, Result::TooLong, 0, 0},
        ReplyCase{"overlongUnterminated", QByteArray(FtpReplyReader::maxLineLength + 1, '2'),
                  Result::TooLong, 0, 0},
        ReplyCase{"tooManyLines", manyLines(), Result::TooLong, 0, 0}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return info.param.name; });

// A line's bound is on its text without the line end, whether the bytes come
// at once or one by one (the CR may come before its LF in another read).
TEST(FtpReplyReader, linesAtTheBound_areReadAlikeHoweverTheBytesArrive) {
    const int max = FtpReplyReader::maxLineLength;
    const struct {
        int length; // of the line's text
        const char *end;
        Result result;
    } cases[] = {
        {max, "\r\n", Result::Complete},       {max, "\n", Result::Complete},
        {max + 1, "\r\n", Result::TooLong},    {max + 1, "\n", Result::TooLong},
        {max - 1, "\r\r\n", Result::Complete}, // the first CR is the line's own
    };
    for (const auto &c : cases) {
        // The code and its blank take four characters of the wanted length.
        const QByteArray bytes = "220 " + QByteArray(c.length - 4, 'x') + c.end;
        for (const bool oneByOne : {false, true}) {
            FtpReplyReader reader;
            FtpReply reply;
            Result result = Result::NeedMore;
            // Reads after each feed and stops at the first result that isn't NeedMore. Fed whole,
            // the bytes need one turn.
            for (qsizetype at = 0; at < bytes.size() && result == Result::NeedMore;) {
                const qsizetype size = oneByOne ? 1 : bytes.size();
                reader.feed(bytes.mid(at, size));
                at += size;
                result = reader.next(reply);
            }
            EXPECT_EQ(result, c.result) << c.length << " one by one " << oneByOne;
            if (result == Result::Complete) {
                // Complete lines come out at exactly max characters. In the case of max - 1 the
                // extra one is the first CR, since only the CR directly before the LF belongs to
                // the line end.
                EXPECT_EQ(reply.lines.value(0).size(), c.length + (c.length < max ? 1 : 0));
            }
        }
    }
}

TEST(FtpReplyReader, repliesSplitAcrossReads_areJoinedAndKeptInOrder) {
    FtpReplyReader reader;
    FtpReply reply;
    // The half line stays in the reader, and the next feed completes it. That feed also brings the
    // first line of a second reply, which must not leak into the first one.
    reader.feed("331 Password");
    EXPECT_EQ(reader.next(reply), Result::NeedMore);
    reader.feed(" please\r\n230-Hello\r\n");
    ASSERT_EQ(reader.next(reply), Result::Complete);
    EXPECT_EQ(reply.code, 331);
    EXPECT_EQ(reply.text(), QStringLiteral("331 Password please\r\n"));
    // The waiting "230-Hello" opens a reply but can't end it, and asking too early must not lose
    // it.
    EXPECT_EQ(reader.next(reply), Result::NeedMore);
    reader.feed("230 Done\r\n");
    ASSERT_EQ(reader.next(reply), Result::Complete);
    EXPECT_EQ(reply.text(), QStringLiteral("230-Hello\r\n230 Done\r\n"));
}

} // namespace
