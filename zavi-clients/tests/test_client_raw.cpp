/*
 * Checks how parse_raw turns a typed line, or a file named by the line's first token, into request
 * bytes. The helper parsed() runs one line through it and hands back the bytes, the result and the
 * text printed on stdout. The RequestFile fixture provides the file for the second form.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "client.h"
#include "fake_zavi.h"

namespace {

struct RawCase {
    std::string line;
    int result;
    Bytes bytes;
    std::string printed;
};

// On entry count holds the room in buf and on success the number of bytes written, so it is read
// back only when the result is 0. A refused line yields empty Bytes.
Bytes parsed(const std::string &line, int *result, std::string *printed, int room = CLIENT_BUFFER_SIZE)
{
    unsigned char buf[CLIENT_BUFFER_SIZE + 16];
    int count = room;
    testing::internal::CaptureStdout();
    *result = parse_raw(line.c_str(), static_cast<int>(line.size()), buf, &count);
    *printed = testing::internal::GetCapturedStdout();
    return *result == 0 ? Bytes(buf, buf + count) : Bytes();
}

TEST(ParseRaw, TypedTokensBecomeRequestBytes)
{
    // The spelling of a token sets its width: "8" gives a four-byte big-endian word, "0x9" one
    // byte, "0x00000009" four bytes and "1.5" an eight-byte double. In a typed line the reported
    // number leaves out the first token, so "nine" in "8 nine" is nr 0.
    const RawCase cases[] = {
        {"8", 0, {0, 0, 0, 8}, ""},
        {"0x00000009 5", 0, {0, 0, 0, 9, 0, 0, 0, 5}, ""},
        {"0x9 0x5", 0, {9, 5}, ""},
        {"  3\t5 0 -1\n", 0, {0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, ""},
        {"0x0c 1.5", 0, {0x0c, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, ""},
        {"8 nine", -1, {}, "token= nine nr 0\n"},
        {"8 9 x", -1, {}, "token= x nr 1\n"},
        {"   ", -1, {}, ""},
        {"no_such_file 8", -1, {}, ""},
    };
    for (const auto &c : cases) {
        int result;
        std::string printed;
        Bytes b = parsed(c.line, &result, &printed);
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(hex(b), hex(c.bytes)) << c.line;
        EXPECT_EQ(printed, c.printed) << c.line;
    }
    int count = 8;
    unsigned char buf[8];
    EXPECT_EQ(parse_raw(nullptr, 0, buf, &count), -1);
}

TEST(ParseRaw, RequestLargerThanTheBufferIsRefusedAtTheFirstTokenThatDoesNotFit)
{
    std::string line = "0x11";
    for (int i = 0; i < 512; i++)
        line += " 7";
    int result;
    std::string printed;
    parsed(line, &result, &printed);
    EXPECT_EQ(result, -1);
    /* 1 + 511 * 4 = 2045 bytes fit; the 512th word does not. */
    EXPECT_EQ(printed, "token= 7 nr 511\n");
}

class RequestFile : public ::testing::Test {
protected:
    void SetUp() override { path = testing::TempDir() + "client_req_" + std::to_string(getpid()); }
    void TearDown() override { unlink(path.c_str()); }
    // The temporary stream dies at the end of the statement, which flushes and closes the file
    // before parse_raw opens it.
    void write(const std::string &content) { std::ofstream(path, std::ios::binary) << content; }
    std::string path;
};

TEST_F(RequestFile, FileNamedFirstIsSentWithoutItsCommentLines)
{
    write("# release capability 5\n0x00000009\n# the id\n5\n");
    int result;
    std::string printed;
    Bytes b = parsed(path + " 77 ignored", &result, &printed);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(hex(b), "00 00 00 09 00 00 00 05 ");
}

TEST_F(RequestFile, FileWithCommentAfterATokenIsRefusedSilently)
{
    write("0x00000009 # release\n5\n");
    int result;
    std::string printed;
    parsed(path, &result, &printed);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "");
}

TEST_F(RequestFile, BadTokenInAFileIsNamedCountedFromItsFirstToken)
{
    // In a file the first token is counted too: 8 is nr 0, 9 is nr 1 and ten is nr 2.
    write("8\n9\nten\n");
    int result;
    std::string printed;
    parsed(path, &result, &printed);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "token= ten nr 2\n");
}

} // namespace
