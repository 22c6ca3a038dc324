/* See text_file.h. */
#include "text_file.h"

#include <stdio.h>
#include <sys/stat.h>

// Sizes the string from stat() and succeeds only when exactly that many bytes are read, so a file
// that shrinks meanwhile gives -1.
int read_regular_file(const char *name, std::string *text)
{
    struct stat st;
    if (stat(name, &st) < 0 || !S_ISREG(st.st_mode))
        return -1;
    FILE *f = fopen(name, "rb");
    if (f == nullptr)
        return -1;
    text->assign(static_cast<size_t>(st.st_size), '\0');
    size_t got = fread(text->data(), 1, text->size(), f);
    fclose(f);
    return got == text->size() ? 0 : -1;
}
