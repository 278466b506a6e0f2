#include "platform/ftp/FtpReply.h"

#include <gtest/gtest.h>

using platform::FtpReply;
using platform::FtpReplyReader;
using Result = FtpReplyReader::Result;

namespace {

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

const QByteArray longLine = "220 " + QByteArray(FtpReplyReader::maxLineLength + 10, 'x') + "\r\n";
QByteArray manyLines() {
    QByteArray bytes = "220-start\r\n";
    for (int i = 0; i < FtpReplyReader::maxReplyLines + 1; ++i)
        bytes += "more\r\n";
    return bytes + "220 end\r\n";
}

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

TEST(FtpReplyReader, repliesSplitAcrossReads_areJoinedAndKeptInOrder) {
    FtpReplyReader reader;
    FtpReply reply;
    reader.feed("331 Password");
    EXPECT_EQ(reader.next(reply), Result::NeedMore);
    reader.feed(" please\r\n230-Hello\r\n");
    ASSERT_EQ(reader.next(reply), Result::Complete);
    EXPECT_EQ(reply.code, 331);
    EXPECT_EQ(reply.text(), QStringLiteral("331 Password please\r\n"));
    EXPECT_EQ(reader.next(reply), Result::NeedMore);
    reader.feed("230 Done\r\n");
    ASSERT_EQ(reader.next(reply), Result::Complete);
    EXPECT_EQ(reply.text(), QStringLiteral("230-Hello\r\n230 Done\r\n"));
}

} // namespace
