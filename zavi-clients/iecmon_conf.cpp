/* "iecmon.conf": the daemon's address and the configuration commands that
 * iecmon sends before it registers anything. The whole file is read and
 * checked first, so a bad token or a value list that does not form its
 * command's record sends nothing; then the commands go out in file order. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "iecmon.h"
#include "pq_util.h"
#include "text_file.h"

namespace {

const int CONF_BUFFER_SIZE = 2048;

const char *keyword_name(status_t st)
{
    switch (st) {
    case STAT_CONF: return "conf";
    case STAT_TN_CONF: return "tn_conf";
    case STAT_INTERCONNECTION: return "interconnection";
    case STAT_SYS_CONF: return "sys_conf";
    default: return "?";
    }
}

status_t keyword(const char *tok)
{
    static const struct {
        const char *text;
        status_t st;
    } words[] = {{"unaddr", STAT_UNADDR},           {"inaddr", STAT_INADDR},
                 {"conf", STAT_CONF},               {"tn_conf", STAT_TN_CONF},
                 {"interconnection", STAT_INTERCONNECTION}, {"sys_conf", STAT_SYS_CONF}};
    for (const auto &w : words)
        if (strcmp(tok, w.text) == 0)
            return w.st;
    return STAT_IDLE;
}

bool is_command(status_t st) { return st >= STAT_CONF; }

/* The collected values of command st become a step when they form its record. */
int finish_command(status_t st, const unsigned char *buf, int len, std::vector<conf_step_t> *steps)
{
    if (!is_command(st))
        return 0;
    int need = conf_record_size(st, buf, len);
    if (need != len) {
        if (need < 0)
            fprintf(stderr, "Values of \"%s\" do not form its record.\n", keyword_name(st));
        else
            fprintf(stderr, "Values of \"%s\" have %d bytes; its record has %d.\n", keyword_name(st), len, need);
        return -1;
    }
    steps->push_back(conf_step_t{st, std::string(), std::vector<unsigned char>(buf, buf + len)});
    return 0;
}

} // namespace

int plan_configuration(char *text, std::vector<conf_step_t> *steps)
{
    std::vector<char *> tokens;
    char *save = nullptr;
    for (char *tok = strtok_r(text, " \t\n", &save); tok; tok = strtok_r(nullptr, " \t\n", &save))
        tokens.push_back(tok);

    unsigned char buf[CONF_BUFFER_SIZE];
    int len = 0;
    status_t s = STAT_IDLE, s_new = STAT_IDLE;
    for (size_t nr = 0; nr < tokens.size(); nr++) {
        const char *tok = tokens[nr];
        if (s_new == STAT_UNADDR || s_new == STAT_INADDR) {
            if (strlen(tok) > IECMON_ADDR_MAX) {
                fprintf(stderr, "Address \"%s\" is longer than %d characters.\n", tok, IECMON_ADDR_MAX);
                return -1;
            }
            steps->push_back(conf_step_t{s_new, tok, {}});
            s = s_new = STAT_IDLE;
            continue;
        }
        status_t kw = keyword(tok);
        if (kw != STAT_IDLE) {
            s_new = kw;
            /* An address ends the values of the command before it, which
             * then goes to the connection that was open when it began. */
            if (!is_command(kw)) {
                if (nr + 1 == tokens.size()) {
                    fprintf(stderr, "Address missing after \"%s\".\n", tok);
                    return -1;
                }
                if (finish_command(s, buf, len, steps) < 0)
                    return -1;
                s = STAT_IDLE;
                len = 0;
            }
        } else {
            /* A "#" here is a comment that does not begin its line, and a
             * value outside a command would silently vanish: both refused. */
            int room = CONF_BUFFER_SIZE - len;
            if (!is_command(s) || strchr(tok, '#') != nullptr || parse_token(tok, buf + len, &room) < 0) {
                fprintf(stderr, "token= %s nr %d\n", tok, static_cast<int>(nr));
                return -1;
            }
            len += room;
        }
        if (is_command(s_new) || nr + 1 == tokens.size()) {
            if (finish_command(s, buf, len, steps) < 0)
                return -1;
            s = s_new;
            s_new = STAT_IDLE;
            len = 0;
        }
    }
    /* A command keyword at the very end has no values at all. */
    return finish_command(s, buf, len, steps);
}

/* Bytes of the record the values of st must form; -1 when that cannot be
 * told (an interconnection whose header is short or malformed). */
int conf_record_size(status_t st, const unsigned char *bytes, int len)
{
    switch (st) {
    case STAT_CONF: return WIRE_CONFIG;
    case STAT_TN_CONF: return WIRE_TN_CONFIG;
    case STAT_SYS_CONF: return WIRE_SYS_CONFIG;
    case STAT_INTERCONNECTION: break;
    default: return -1;
    }
    /* mask length L, channel mask and DC mask of L characters each with a
     * zero byte, row count n, then per channel an offset and n coefficients */
    if (len < WIRE_WORD)
        return -1;
    int32_t mask_len = pq_get_i32(bytes);
    if (mask_len <= 0 || mask_len > CONF_BUFFER_SIZE)
        return -1;
    int rows_at = WIRE_WORD + 2 * (mask_len + 1);
    if (len < rows_at + WIRE_WORD)
        return -1;
    const char *mask = reinterpret_cast<const char *>(bytes + WIRE_WORD);
    if (mask[mask_len] != '\0' || bytes[WIRE_WORD + 2 * mask_len + 1] != '\0' ||
        strlen(mask) != static_cast<size_t>(mask_len))
        return -1;
    int channels = get_ch(mask);
    int32_t rows = pq_get_i32(bytes + rows_at);
    if (channels < 0 || rows < 0 || rows > CONF_BUFFER_SIZE)
        return -1;
    return rows_at + WIRE_WORD + WIRE_DOUBLE * channels * (1 + rows);
}

int conn(status_t st, const char *addr, int *fd)
{
    *fd = -1;
    if ((st != STAT_INADDR && st != STAT_UNADDR) || addr == nullptr || strlen(addr) > IECMON_ADDR_MAX)
        return -1;
    char copy[IECMON_ADDR_MAX + 1];
    strcpy(copy, addr);
    char *colon = strchr(copy, ':');
    cmd_options_t opt;
    memset(&opt, 0, sizeof opt);
    if (st == STAT_INADDR) {
        if (colon == nullptr)
            return -1;
        *colon = '\0';
        char *end = nullptr;
        errno = 0;
        long port = strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end != '\0' || errno != 0 || port <= 0 || port > 65535)
            return -1;
        opt.ip = copy;
        opt.port = static_cast<uint16_t>(port);
    } else {
        if (colon)
            *colon = '\0';
        opt.local = copy;
    }
    return init_connect(fd, &opt);
}

int process(int fd, status_t st, const unsigned char *bytes, int len)
{
    int32_t cmd;
    const char *name;
    switch (st) {
    case STAT_CONF: cmd = CMD_WRITE_CONFIG; name = "CMD_WRITE_CONFIG"; break;
    case STAT_TN_CONF: cmd = CMD_WRITE_TN_CONFIG; name = "CMD_WRITE_TN_CONFIG"; break;
    case STAT_INTERCONNECTION: cmd = CMD_WRITE_INTERCONNECTION; name = "CMD_WRITE_INTERCONNECTION"; break;
    case STAT_SYS_CONF: cmd = CMD_WRITE_SYS_CONFIG; name = "CMD_WRITE_SYS_CONFIG"; break;
    default: return 0;
    }
    if (fd < 0)
        return -1;
    std::vector<unsigned char> req(WIRE_WORD + len);
    pq_put_i32(req.data(), cmd);
    if (len > 0)
        memcpy(req.data() + WIRE_WORD, bytes, len);
    if (write_loop(fd, req.data(), req.size()) != static_cast<int>(req.size()))
        return -1;
    char now[32];
    if (verbose) {
        get_now1(now, sizeof now);
        fprintf(stderr, "%s process(): before read_timeout() %s\n", now, name);
    }
    unsigned char status[WIRE_WORD];
    int got = read_timeout(fd, status, sizeof status, IECD_REPLY_TIMEOUT_MS);
    if (verbose) {
        get_now1(now, sizeof now);
        fprintf(stderr, "%s process(): after read_timeout()\n", now);
    }
    return got == WIRE_WORD && pq_get_i32(status) == 0 ? 0 : -1;
}

void configure_errmsg(status_t st)
{
    switch (st) {
    case STAT_CONF: fprintf(stderr, "Command CMD_WRITE_CONF not accepted.\n"); break;
    case STAT_TN_CONF: fprintf(stderr, "Command CMD_WRITE_TN_CONF not accepted.\n"); break;
    case STAT_INTERCONNECTION: fprintf(stderr, "Command CMD_WRITE_INTERCONNECTION not accepted.\n"); break;
    case STAT_SYS_CONF: fprintf(stderr, "Command CMD_WRITE_SYS_CONF not accepted.\n"); break;
    default: fprintf(stderr, "Unknown command.\n"); break;
    }
}

int configure(status_t *addr_st, char *addr, size_t addr_size)
{
    std::string text;
    if (read_regular_file(IECMON_CONF_FILE, &text) < 0)
        return -1;
    int size = static_cast<int>(text.size());
    (void)remove_comments(text.data(), &size);
    text.resize(static_cast<size_t>(size));

    std::vector<conf_step_t> steps;
    if (plan_configuration(text.data(), &steps) < 0)
        return -1;

    int fd = -1;
    for (const auto &step : steps) {
        if (!is_command(step.st)) {
            if (fd >= 0)
                close(fd);
            snprintf(addr, addr_size, "%s", step.addr.c_str());
            *addr_st = step.st;
            if (conn(step.st, step.addr.c_str(), &fd) < 0) {
                fprintf(stderr, "Cannot open connection to %s.\n", step.addr.c_str());
                return -1;
            }
            continue;
        }
        if (process(fd, step.st, step.bytes.data(), static_cast<int>(step.bytes.size())) < 0) {
            configure_errmsg(step.st);
            if (fd >= 0)
                close(fd);
            return -1;
        }
    }
    if (fd >= 0)
        close(fd);
    return 0;
}
