/* The input file: one capability per line, kept in file order in
 * pqlist_cap. Fields are separated by blanks and tabs; a line end stays
 * on the last token, which is why the sample count may carry it. */
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "iecmon.h"

// Turns the lines of the input file into entries and releases them again. parse_input reads a
// line, strips its comment and passes it to parse_input_line, which consumes the tokens in a fixed
// order: label, start time, nine fields, sample count. Only a complete entry joins pqlist_cap; a
// bad line frees its own entry and stops the reading, while earlier entries stay listed until
// del_all_entries. A name given for ch or subidx0 is only stored here; find_id returns the id held
// under such a label.
pqlist_head_t pqlist_cap = PQLIST_HEAD_INIT(pqlist_cap);

// The node is initialised at once because a failed parse hands the entry to del_entry before it
// was ever listed; -1 marks no descriptor, as 0 is a valid one.
capentry_t *new_entry(void)
{
    capentry_t *ce = static_cast<capentry_t *>(calloc(1, sizeof(capentry_t)));
    if (ce == nullptr)
        return nullptr;
    pqlist_init(&ce->list);
    ce->thread_id = IECMON_NO_THREAD;
    ce->fd = -1;
    pthread_mutex_init(&ce->data_lock, nullptr);
    return ce;
}

// Works on a half-filled entry, since calloc left the unset strings null and free accepts that.
// The descriptor, the output file and the thread are not touched, so they must be finished with
// before.
void del_entry(capentry_t *ce)
{
    pqlist_del(&ce->list);
    free(ce->label);
    free(ce->chId);
    free(ce->linkId);
    pthread_mutex_destroy(&ce->data_lock);
    free(ce);
}

void del_all_entries(void)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap) del_entry(pqlist_entry(pos, capentry_t, list));
}

const char *entry_name(const capentry_t *ce) { return ce->label ? ce->label : "-"; }

// The first entry in file order wins when labels repeat, and *id is left alone on a miss. No lock
// is taken here, so a caller needs g_entries_lock while readers run.
int find_id(const char *label, uint32_t *id)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        if (ce->label && strcmp(ce->label, label) == 0) {
            *id = ce->id;
            return 0;
        }
    }
    return -1;
}

namespace {

/* A decimal integer filling the token; allow_eol lets a line end follow. */
bool read_field(const char *tok, bool allow_eol, long long lo, long long hi, long long *value)
{
    if (tok == nullptr)
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(tok, &end, 10);
    if (end == tok || errno != 0 || v < lo || v > hi)
        return false;
    // With allow_eol, "12" and a line end pass, while "12x" fails at the check below.
    if (allow_eol && *end == '\n')
        end++;
    if (*end != '\0')
        return false;
    *value = v;
    return true;
}

bool starts_with_letter(const char *tok) { return isalpha(static_cast<unsigned char>(tok[0])) != 0; }

} // namespace

int parse_input_line(char *line)
{
    std::vector<char *> tokens;
    char *save = nullptr;
    for (char *tok = strtok_r(line, " \t", &save); tok; tok = strtok_r(nullptr, " \t", &save))
        tokens.push_back(tok);
    if (tokens.empty() || tokens[0][0] == '\0' || tokens[0][0] == '\n')
        return 0;

    capentry_t *ce = new_entry();
    if (ce == nullptr)
        return -1;
    int pos = 0;
    int n = static_cast<int>(tokens.size());
    if (starts_with_letter(tokens[0]) && (ce->label = strdup(tokens[0])) == nullptr)
        goto fail;
    pos = 1;
    if (parse_date_time(tokens.data(), n, &pos, &ce->acc, &ce->start) < 0)
        goto fail;
    // The line's own date is parsed even when the command line overrides it, because pos must move
    // past its tokens.
    if (command_line_date_time_acc >= 0) {
        ce->acc = command_line_date_time_acc;
        ce->start = command_line_date_time;
    }
    ce->start.ns = 0;
    {
        /* ch and subidx0 may name another entry whose id replaces them. */
        struct {
            int32_t *field;
            char **label;
            bool is_unsigned;
        } fields[] = {{&ce->cs.ch, &ce->chId, false},
                      {&ce->cs.cap, nullptr, false},
                      {reinterpret_cast<int32_t *>(&ce->cs.flags), nullptr, true},
                      {&ce->cs.subidx0, &ce->linkId, false},
                      {&ce->cs.subidx1, nullptr, false},
                      {&ce->cs.free_start, nullptr, false},
                      {&ce->cs.free_interval, nullptr, false},
                      {&ce->cs.bufsize, nullptr, false},
                      {&ce->cs.buftime, nullptr, false}};
        for (auto &f : fields) {
            if (pos >= n)
                goto fail;
            const char *tok = tokens[pos++];
            if (f.label && starts_with_letter(tok)) {
                if ((*f.label = strdup(tok)) == nullptr)
                    goto fail;
                continue;
            }
            long long v;
            // flags takes 0 to 4294967295 and keeps its bit pattern through the casts; the other
            // fields take the signed 32-bit range.
            if (!read_field(tok, false, f.is_unsigned ? 0 : INT32_MIN, f.is_unsigned ? UINT32_MAX : INT32_MAX, &v))
                goto fail;
            *f.field = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        long long samples;
        // Tokens after the count are ignored, such as the line end left alone by a trailing blank.
        if (pos >= n || !read_field(tokens[pos], true, INT32_MIN, INT32_MAX, &samples))
            goto fail;
        ce->nSamples = static_cast<int32_t>(samples);
    }
    pqlist_add_tail(&ce->list, &pqlist_cap);
    return 0;
fail:
    del_entry(ce);
    return -1;
}

int parse_input(const char *filename, int *line_number)
{
    *line_number = 0;
    FILE *f = fopen(filename, "r");
    if (f == nullptr)
        return -1;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    int ret = 0;
    /* The whole line is read at once, so a long line is seen whole and
     * refused rather than parsed in pieces. */
    while ((len = getline(&line, &cap, f)) >= 0) {
        ++*line_number;
        if (len > IECMON_LINE_MAX - 1) {
            fprintf(stderr, "Line %d of \"%s\" is longer than %d bytes.\n", *line_number, filename,
                    IECMON_LINE_MAX - 1);
            ret = -1;
            break;
        }
        int size = static_cast<int>(len);
        (void)remove_comments(line, &size);
        line[size] = '\0';
        if (parse_input_line(line) < 0) {
            ret = -1;
            break;
        }
    }
    // getline returns -1 at the end of the file and on a read error alike; ferror tells them
    // apart.
    if (ret == 0 && ferror(f))
        ret = -1;
    free(line);
    fclose(f);
    return ret;
}
