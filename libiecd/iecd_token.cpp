/* Text helpers of the clients: one number token to big-endian wire bytes,
 * and removal of whole-line "#" comments from a text held in memory. */
#include "libiecd.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* A "0x" token of 1 to 8 hexadecimal digits; its width follows the number
 * of digits written, leading zeros included. */
static int hex_width(const char *token, size_t len)
{
    if (len < 3 || len > 10 || token[0] != '0' || token[1] != 'x')
        return 0;
    for (size_t i = 2; i < len; i++)
        if (!isxdigit(static_cast<unsigned char>(token[i])))
            return 0;
    if (len <= 4)
        return 1;
    if (len <= 6)
        return 2;
    return 4;
}

/* A complete decimal integer in 32 bits, negatives in two's complement:
 * 1 when read, -1 for a complete integer that does not fit (refused rather
 * than cut to 32 bits), 0 when the token is no decimal integer. */
static int read_word(const char *token, uint64_t *bits)
{
    char *end = nullptr;
    if (isspace(static_cast<unsigned char>(token[0])))
        return 0;
    errno = 0;
    if (token[0] == '-') {
        long long v = strtoll(token, &end, 10);
        if (end == token || *end != '\0')
            return 0;
        if (errno != 0 || v < INT32_MIN)
            return -1;
        *bits = static_cast<uint32_t>(static_cast<int32_t>(v));
        return 1;
    }
    unsigned long long v = strtoull(token, &end, 10);
    if (end == token || *end != '\0')
        return 0;
    if (errno != 0 || v > UINT32_MAX)
        return -1;
    *bits = static_cast<uint32_t>(v);
    return 1;
}

static void put_be(unsigned char *out, uint64_t value, int width)
{
    for (int i = 0; i < width; i++)
        out[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
}

int parse_token(const char *token, unsigned char *result, int *nresult)
{
    if (token == nullptr) {
        *nresult = 0;
        return -1;
    }
    size_t len = strlen(token);
    uint64_t bits = 0;
    int width = hex_width(token, len);
    char *end = nullptr;
    if (width > 0) {
        bits = strtoull(token + 2, nullptr, 16);
    } else if (len > 0) {
        int as_integer = read_word(token, &bits);
        if (as_integer == 1) {
            width = 4;
        } else if (as_integer == 0) {
            double d = strtod(token, &end);
            if (*end == '\0' && !isspace(static_cast<unsigned char>(token[0]))) {
                width = 8;
                memcpy(&bits, &d, sizeof bits);
            }
        }
    }
    if (width == 0) {
        *nresult = 0;
        return -1;
    }
    if (*nresult < width)
        return -1;
    put_be(result, bits, width);
    *nresult = width;
    return 0;
}

int remove_comments(char *buffer, int *size)
{
    int from = 0;
    for (;;) {
        char *hash = static_cast<char *>(memchr(buffer + from, '#', *size - from));
        if (hash == nullptr)
            return 0;
        int at = static_cast<int>(hash - buffer);
        if (at > 0 && buffer[at - 1] != '\n')
            return -1;
        char *eol = static_cast<char *>(memchr(hash, '\n', *size - at));
        if (eol == nullptr) {
            *size = at;
            return 0;
        }
        int removed = static_cast<int>(eol - hash) + 1;
        memmove(hash, eol + 1, *size - at - removed);
        *size -= removed;
        from = at;
    }
}
