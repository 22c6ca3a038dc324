// The program's base64 codec: the standard alphabet and "=" padding, but the
// bits of each group packed from the low end (the first character carries
// the low six bits of the first byte). Definitions stored on recorders are
// read back with it, so the order must stay. All functions return 1 on
// success and 0 on failure; the caller frees every output they hand out
// (a failing decoder frees its own).
#pragma once

int base64_encode(const char *bytes, int length, char **text, int *textLength);
int base64_decode(const char *text, int length, char **bytes, int *byteLength);
// The same with a terminating NUL; decoding refuses bytes that hold a NUL
// (the complete output then stays allocated for the caller).
int base64_encode_to_string(const char *bytes, int length, char **text, int *textLength);
int base64_decode_to_string(const char *text, int length, char **bytes, int *byteLength);

// Decoding a long text in pieces: characters that do not fill a group are
// carried to the next piece; a piece that brings the total to 4 characters
// or fewer ends the stream and is padded with "=".
void base64_stream_decode_init(void);
int base64_stream_decode(const char *piece, int length, char **bytes, int *byteLength);
