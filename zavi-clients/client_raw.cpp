/* Turns a typed line, or the file named by its first word, into request
 * bytes with parse_token: numbers only, most significant byte first. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "client.h"
#include "libiecd.h"
#include "text_file.h"

static const char *DELIMS = " \t\n";

/* The whole regular file, whole-line comments removed; -1 on any failure. */
static int read_request_file(const char *name, std::string *text)
{
    if (read_regular_file(name, text) < 0)
        return -1;
    int size = static_cast<int>(text->size());
    if (remove_comments(text->data(), &size) < 0)
        return -1;
    text->resize(static_cast<size_t>(size));
    return 0;
}

int parse_raw(const char *line, int length, unsigned char *buffer, int *count)
{
    if (line == nullptr)
        return -1;
    std::string typed(line, static_cast<size_t>(length));
    std::string file_text;
    char *save = nullptr;
    const int room = *count;
    int used = room;
    char *tok = strtok_r(typed.data(), DELIMS, &save);
    if (parse_token(tok, buffer, &used) < 0) {
        if (tok == nullptr || read_request_file(tok, &file_text) < 0)
            return -1;
        used = 0;
        tok = strtok_r(file_text.data(), DELIMS, &save);
    } else {
        tok = strtok_r(nullptr, DELIMS, &save);
    }
    for (int nr = 0; tok != nullptr; tok = strtok_r(nullptr, DELIMS, &save)) {
        int n = room - used;
        if (parse_token(tok, buffer + used, &n) < 0) {
            printf("token= %s nr %d\n", tok, nr);
            return -1;
        }
        used += n;
        nr++;
    }
    *count = used;
    return 0;
}
