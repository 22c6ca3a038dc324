/*
 * Checks the two text helpers of the library. parse_token turns one token into big-endian bytes,
 * with its last argument giving the room on entry and the number of bytes on success.
 * remove_comments edits a buffer in place and reports the new length through its size argument.
 * Both are driven by tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_zavi.h"
#include "libiecd.h"

namespace {

struct TokenCase {
    const char *token;
    int room;
    int expected;
    Bytes bytes;      /* expected bytes when accepted */
    int nresult_after; /* expected nresult */
};

// The number of hexadecimal digits written, leading zeros included, picks the width: up to 2
// digits give 1 byte, up to 4 give 2, up to 8 give 4, so 0x0001 takes 2 bytes. Decimal integers
// take 4 bytes and numbers with a point or exponent 8.
TEST(ParseToken, ConvertsEachKindOfNumberToBigEndianBytes)
{
    const TokenCase cases[] = {
        {"0x1", 16, 0, {0x01}, 1},
        {"0xff", 16, 0, {0xff}, 1},
        {"0x123", 16, 0, {0x01, 0x23}, 2},
        {"0x0001", 16, 0, {0x00, 0x01}, 2},
        {"0x12345", 16, 0, {0x00, 0x01, 0x23, 0x45}, 4},
        {"0xDEADbeef", 16, 0, {0xde, 0xad, 0xbe, 0xef}, 4},
        {"12", 16, 0, {0, 0, 0, 0x0c}, 4},
        {"-1", 16, 0, {0xff, 0xff, 0xff, 0xff}, 4},
        {"4294967295", 16, 0, {0xff, 0xff, 0xff, 0xff}, 4},
        {"-2147483648", 16, 0, {0x80, 0, 0, 0}, 4},
        {"1.5", 16, 0, {0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, 8},
        {"1e3", 16, 0, {0x40, 0x8f, 0x40, 0, 0, 0, 0, 0}, 8},
        {"0.0", 16, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {"230.5", 8, 0, {0x40, 0x6c, 0xd0, 0, 0, 0, 0, 0}, 8},
    };
    for (const auto &c : cases) {
        unsigned char out[16] = {};
        int n = c.room;
        ASSERT_EQ(parse_token(c.token, out, &n), c.expected) << c.token;
        EXPECT_EQ(n, c.nresult_after) << c.token;
        EXPECT_EQ(hex(Bytes(out, out + n)), hex(c.bytes)) << c.token;
    }
}

// The count tells the two kinds of refusal apart: it becomes 0 for a token that is no acceptable
// number, but keeps the given room when the value does not fit, as "7" needs 4 bytes and finds 3.
TEST(ParseToken, RefusesWhatIsNoNumberAndWhatDoesNotFit)
{
    struct Refusal {
        const char *token;
        int room;
        int nresult_after;
    };
    const Refusal cases[] = {
        {"0x", 16, 0},
        {"abc", 16, 0},
        {"", 16, 0},
        {"12x", 16, 0},
        {"#", 16, 0},
        {"0xfg", 16, 0},
        {"0x12", 0, 0},      /* no room: the room stays as it was */
        {"0x1234", 1, 1},
        {"7", 3, 3},
        {"1.5", 7, 7},
        {"4294967296", 16, 0}, /* an integer that would be cut to 32 bits */
        {"-2147483649", 16, 0},
        {"12\n", 16, 0},      /* a line end makes the token incomplete */
    };
    for (const auto &c : cases) {
        unsigned char out[16] = {0xaa};
        int n = c.room;
        EXPECT_EQ(parse_token(c.token, out, &n), -1) << c.token;
        EXPECT_EQ(n, c.nresult_after) << c.token;
    }
    int n = 8;
    unsigned char out[8];
    EXPECT_EQ(parse_token(nullptr, out, &n), -1);
    EXPECT_EQ(n, 0);
}

TEST(ParseToken, MoreThanEightHexDigitsIsNoHexadecimalInteger)
{
    unsigned char out[16];
    int n = 16;
    /* Not 4 bytes of integer; what remains is the floating-point reading. */
    ASSERT_EQ(parse_token("0x123456789", out, &n), 0);
    EXPECT_EQ(n, 8);
    // Nine digits exceed 32 bits, but the value is far below 2^53, so the double holds it exactly.
    EXPECT_EQ(hex(Bytes(out, out + n)), hex(be_double(4886718345.0)));
}

struct CommentCase {
    std::string in;
    int result;
    std::string out; /* content within the size after the call */
};

// A comment counts only if # starts the line; one after other text gives -1. Comments removed
// before that point stay removed: the last case shrinks from 12 to 9 bytes although it fails.
TEST(RemoveComments, RemovesWholeLineCommentsOnly)
{
    const CommentCase cases[] = {
        {"a\n#x\nb\n", 0, "a\nb\n"},
        {"#x", 0, ""},
        {"#x\n#y\nz", 0, "z"},
        {"a\n#x", 0, "a\n"},
        {"no comment\n", 0, "no comment\n"},
        {"a\n#x\n#y\nb", 0, "a\nb"},
        {"a #x\n", -1, "a #x\n"},
        {"a\n#x\nb #y\nc\n", -1, "a\nb #y\nc\n"},
    };
    for (const auto &c : cases) {
        std::string buf = c.in;
        int size = static_cast<int>(buf.size());
        EXPECT_EQ(remove_comments(buf.data(), &size), c.result) << c.in;
        // The string keeps its old length, so only the first size bytes are the result.
        EXPECT_EQ(buf.substr(0, size), c.out) << c.in;
    }
}

// Only the size shrinks here; no terminating zero is written, so callers must go by the size.
TEST(RemoveComments, CommentWithoutLineEndKeepsItsBytes)
{
    char buf[] = "#x";
    int size = 2;
    ASSERT_EQ(remove_comments(buf, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(std::string(buf, 2), "#x");
}

} // namespace
