/*
 * Pins down the pure text functions of the FTP client, which need no socket: writing the argument
 * that names a data port, reading the port out of a passive reply, reading a path out of a 257
 * reply, and converting line ends. Replies are built by hand as a code with its lines, so each
 * function is tested apart from the reader that would cut them out of a byte stream. The line end
 * functions are the ones with state: the caller owns one variable per transfer direction and
 * passes it again with each chunk.
 */
#include "platform/ftp/FtpCommandText.h"

#include <gtest/gtest.h>

using platform::FtpReply;

namespace {

FtpReply reply(int code, const char *line) {
    return {code, {QString::fromLatin1(line)}};
}

// The IPv4 form splits the port into two decimal bytes, high byte first: 0x1234 gives 18 and 52,
// as 18 * 256 + 52 = 4660. An IPv4 address mapped into IPv6 must take this form too, while a true
// IPv6 address takes the delimited form with family number 2.
TEST(FtpCommandText, portArgument_namesTheAddressInTheFormOfItsFamily) {
    EXPECT_EQ(platform::ftpPortArgument(QHostAddress(QStringLiteral("127.0.0.1")), 0x1234),
              QStringLiteral("127,0,0,1,18,52"));
    EXPECT_EQ(platform::ftpPortArgument(QHostAddress(QStringLiteral("::ffff:10.1.2.3")), 21),
              QStringLiteral("10,1,2,3,0,21"));
    EXPECT_EQ(platform::ftpPortArgument(QHostAddress(QStringLiteral("fe80::1")), 50000),
              QStringLiteral("|2|fe80::1|50000|"));
}

struct PassiveCase {
    const char *name;
    FtpReply reply;
    bool extended;
    bool ok;
    // Compared only where ok is true; the failing cases put 0 here.
    quint16 port;
};

class FtpPassiveReplies : public ::testing::TestWithParam<PassiveCase> {};

// The function has no output for the host that a reply names, so a caller can't be led to connect
// there. In the first case 10,9,8,7 is dropped and 195 * 256 + 80 gives 50000.
TEST_P(FtpPassiveReplies, giveOnlyThePort) {
    quint16 port = 0;
    EXPECT_EQ(platform::ftpPassivePort(GetParam().reply, GetParam().extended, port), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(port, GetParam().port);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FtpPassiveReplies,
    ::testing::Values(
        PassiveCase{"pasv", reply(227, "227 Entering Passive Mode (10,9,8,7,195,80)."), false, true,
                    50000},
        PassiveCase{"pasvWithoutParentheses", reply(227, "227 =127,0,0,1,0,21"), false, true, 21},
        PassiveCase{"pasvByteOutOfRange", reply(227, "227 (1,2,3,4,256,1)"), false, false, 0},
        PassiveCase{"pasvTooFewNumbers", reply(227, "227 (1,2,3,4,5)"), false, false, 0},
        PassiveCase{"epsv", reply(229, "229 Entering Extended Passive Mode (|||6446|)"), true, true,
                    6446},
        PassiveCase{"epsvOtherDelimiter", reply(229, "229 ok (!!!21!)"), true, true, 21},
        PassiveCase{"epsvPortOutOfRange", reply(229, "229 (|||70000|)"), true, false, 0},
        PassiveCase{"epsvWithAddress", reply(229, "229 (|2|::1|21|)"), true, false, 0}),
    [](const ::testing::TestParamInfo<PassiveCase> &info) { return info.param.name; });

// Inside the quotes a doubled quote stands for one, so a single quote ends the path. A missing
// closing quote lets the path run to the end of the line.
TEST(FtpCommandText, quotedPath_undoesDoubledQuotesAndTakesTheFirstWordWithoutQuotes) {
    EXPECT_EQ(platform::ftpQuotedPath(reply(257, "257 \"/a \"\"b\"\" c\" is current")),
              QStringLiteral("/a \"b\" c"));
    EXPECT_EQ(platform::ftpQuotedPath(reply(257, "257 \"/\"")), QStringLiteral("/"));
    EXPECT_EQ(platform::ftpQuotedPath(reply(257, "257 /plain is current")),
              QStringLiteral("/plain"));
    EXPECT_EQ(platform::ftpQuotedPath(reply(257, "257 \"/unclosed")), QStringLiteral("/unclosed"));
}

struct QuotedPathCase {
    const char *name;
    QStringList lines;
    QString path;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const QuotedPathCase &c, std::ostream *out) {
    *out << c.name;
}

class FtpQuotedPaths : public ::testing::TestWithParam<QuotedPathCase> {};

TEST_P(FtpQuotedPaths, comeFromTheLastLineThatQuotesOne) {
    EXPECT_EQ(platform::ftpQuotedPath(FtpReply{257, GetParam().lines}), GetParam().path);
}

// lastLineFirst has quotes in both lines and must give "/b", so the search can't stop at the first
// hit. Only when no line has quotes does an unquoted word count, and then it is the one after the
// code in the last line.
INSTANTIATE_TEST_SUITE_P(
    MultiLine, FtpQuotedPaths,
    ::testing::Values(
        QuotedPathCase{
            "textFirst",
            {QStringLiteral("257-Current folder"), QStringLiteral("257 \"/\" is current")},
            QStringLiteral("/")},
        QuotedPathCase{"lastLineFirst",
                       {QStringLiteral("257-\"/a\" was"), QStringLiteral("257 \"/b\" is current")},
                       QStringLiteral("/b")},
        QuotedPathCase{"quoteOnlyInTheFirstLine",
                       {QStringLiteral("257-\"/a\" is current"), QStringLiteral("257 End")},
                       QStringLiteral("/a")},
        QuotedPathCase{"continuationWithoutCode",
                       {QStringLiteral("257-Here it is:"), QStringLiteral(" \"/c d\""),
                        QStringLiteral("257 End")},
                       QStringLiteral("/c d")},
        QuotedPathCase{"noQuotesAnywhere",
                       {QStringLiteral("257-Current folder is"), QStringLiteral("257 /plain")},
                       QStringLiteral("/plain")}),
    [](const ::testing::TestParamInfo<QuotedPathCase> &info) { return info.param.name; });

TEST(FtpCommandText, textLineEnds_crossChunkEdges) {
    // Carries the last character over to the next chunk. The first chunk ends in CR, so the LF
    // that opens the second is already part of a pair and gets no further CR, while the LF after
    // "c" does.
    char previous = 0;
    EXPECT_EQ(platform::ftpToNetworkLineEnds("a\nb\r", previous), QByteArray("a\r\nb\r"));
    EXPECT_EQ(platform::ftpToNetworkLineEnds("\nc\n", previous), QByteArray("\nc\r\n"));
    // A CR at the end of a chunk can't be judged yet, so it is held back and flagged here. The LF
    // that opens the next chunk completes the pair and the CR vanishes; the CR before "d" is no
    // line end and stays.
    bool pendingCr = false;
    EXPECT_EQ(platform::ftpFromNetworkLineEnds("a\r\nb\r", pendingCr), QByteArray("a\nb"));
    EXPECT_TRUE(pendingCr);
    EXPECT_EQ(platform::ftpFromNetworkLineEnds("\nc\rd", pendingCr), QByteArray("\nc\rd"));
    EXPECT_FALSE(pendingCr);
}

} // namespace
