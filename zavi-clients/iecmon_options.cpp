/* iecmon's command line, its usage text, time texts and the start-time
 * forms shared by "-t" and the input file. All times are UTC. */
#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "iecmon.h"

const char *input_filename = "iecmon.in";
int display_output = 0;
// In milliseconds; "-f" accepts 1 to 3600000.
int update_frequency = 100;
// value_length is the whole printf field width: 5 integral digits, the point and 5 decimals make
// 11.
int value_integral = 5, value_precision = 5, value_length = 11;
int quiet = 0, verbose = 0;
// Stays -1 until a "-t" has been accepted, which sets it together with command_line_date_time.
int command_line_date_time_acc = -1;
timestamp_t command_line_date_time = {0, 0};
pthread_t main_thread_id;
// Atomic because the signal thread sets it while the main thread reads it.
std::atomic<int> terminate{0};
std::atomic<int> screen_initialized{0};

void usage(const char *prog)
{
    printf("usage: %s [opt]\n", prog);
    printf("  options:\n");
    printf("    -h , --help\n");
    printf("    -i filename, --input=filename input filename; default: %s\n", "iecmon.in");
    printf("    -d , --display                switch to display mode; default: file mode\n");
    printf("    -f f, --frequency=f           display mode: set update frequency in ms; default: %dms\n", 100);
    printf("    -p p, --precision=p           precision of float values; formats of p:\n");
    printf("                                  i.f: i ... length of integral part, f ... length of fractal part\n");
    printf("                                  i  : i ... length of integral part,              no fractal part\n");
    printf("                                   .f:              no integral part, f ... length of fractal part\n");
    printf("                                  Default: %d.%d\n", 5, 5);
    printf("    -t t, --time=t                date/time of start of measurement (UTC). Format of t:\n");
    printf("                                  YYYY-MM-DD HH:MM:SS\n");
    printf("                                  YYYY-MM-DD HH:MM\n");
    printf("                                  YYYY-MM-DD\n");
    printf("                                  HH:MM:SS\n");
    printf("                                  HH:MM\n");
    printf("                                  integer number (specifies offset in seconds from 'now')\n");
    printf("    -q , --quiet                  quiet output: omit timestamp and status when printing values\n");
    printf("    -v , --verbose                verbose output for debugging on stderr (redirect when in display mode!)\n");
    fflush(stdout);
}

static void now_utc(struct tm *t)
{
    time_t now = time(nullptr);
    gmtime_r(&now, t);
}

// Has no blanks or colons, for example 20240305_140709, since read_data uses it as the name of the
// output directory.
void get_now(char *buf, size_t size)
{
    struct tm t;
    now_utc(&t);
    snprintf(buf, size, "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
}

void get_now1(char *buf, size_t size)
{
    struct tm t;
    now_utc(&t);
    snprintf(buf, size, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
}

/* A decimal integer that uses the whole text. */
static int read_int(const char *text, long lo, long hi, long *value)
{
    char *end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    long v = strtol(text, &end, 10);
    // The first test catches text without a number, the second a rest such as the "x" of "5x". On
    // failure the caller's value is left untouched.
    if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi)
        return -1;
    *value = v;
    return 0;
}

/* The whole text read with format as UTC; 0 when it fits completely. */
static int read_utc(const std::string &text, const char *format, time_t *sec)
{
    struct tm t;
    // strptime sets just the fields its format names, so a date alone keeps 00:00:00 as its time.
    memset(&t, 0, sizeof t);
    const char *end = strptime(text.c_str(), format, &t);
    // A rest means that the format was too short: "12:30:15" read with minutes as the last field
    // stops at ":15" and is refused.
    if (end == nullptr || *end != '\0')
        return -1;
    *sec = timegm(&t);
    return 0;
}

// Reads one start time at *pos and moves *pos past the one or two tokens it used, so the caller
// can go on with what follows. On failure *pos stays, but *acc and the nanoseconds may already
// have been overwritten.
int parse_date_time(char **tokens, int ntokens, int *pos, int32_t *acc, timestamp_t *t)
{
    if (*pos >= ntokens || tokens[*pos] == nullptr) {
        fprintf(stderr, "parse_date_time(): *tok==NULL!\n");
        return -1;
    }
    std::string first = tokens[*pos];
    std::string joined = *pos + 1 < ntokens ? first + " " + tokens[*pos + 1] : first;
    struct tm today;
    now_utc(&today);
    char date[48];
    // Completes a time given without a date: "12:30" means today at 12:30 UTC, even when that has
    // already passed.
    snprintf(date, sizeof date, "%04d-%02d-%02d", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);

    *acc = ACC_TIME;
    t->ns = 0;
    time_t sec;
    // The two-token forms come first, because the date of "2024-03-05 12:30" would also match
    // alone and leave the time unused. If the second token is no time, the date is tried by itself
    // and just one token is consumed.
    if (*pos + 1 < ntokens && (read_utc(joined, "%Y-%m-%d %H:%M:%S", &sec) == 0 ||
                               read_utc(joined, "%Y-%m-%d %H:%M", &sec) == 0)) {
        *pos += 2;
    } else if (read_utc(first, "%Y-%m-%d", &sec) == 0 ||
               read_utc(std::string(date) + " " + first, "%Y-%m-%d %H:%M:%S", &sec) == 0 ||
               read_utc(std::string(date) + " " + first, "%Y-%m-%d %H:%M", &sec) == 0) {
        *pos += 1;
    } else {
        long offset;
        if (read_int(first.c_str(), INT32_MIN, INT32_MAX, &offset) < 0)
            return -1;
        // Plain integers get here because the date and time forms need "-" or ":". For example,
        // "-60" is a minute ago, while "0" also changes the access mode to ACC_CONTINUE.
        sec = time(nullptr) + offset;
        if (offset == 0)
            *acc = ACC_CONTINUE;
        *pos += 1;
    }
    t->sec = static_cast<int32_t>(sec);
    return 0;
}

/* "i.f", "i" or ".f", each length 0 to 15. */
static int parse_precision(const char *text, int *integral, int *fraction)
{
    const char *dot = strchr(text, '.');
    std::string ipart = dot ? std::string(text, dot) : std::string(text);
    std::string fpart = dot ? std::string(dot + 1) : std::string();
    long i = 0, f = 0;
    if (ipart.empty() && fpart.empty())
        return -1;
    // A missing part keeps its 0, so ".3" gives 0 and 3. A point with nothing after it, as in
    // "5.", fails in the next check.
    if (!ipart.empty() && read_int(ipart.c_str(), 0, 15, &i) < 0)
        return -1;
    if (dot && read_int(fpart.c_str(), 0, 15, &f) < 0)
        return -1;
    // strtol would accept leading blanks and a sign, so "+5" has to be refused here; the check
    // after the point does the same for ".+3".
    if (!isdigit(static_cast<unsigned char>(text[0])) && text[0] != '.')
        return -1;
    if (dot && !isdigit(static_cast<unsigned char>(dot[1])))
        return -1;
    *integral = static_cast<int>(i);
    *fraction = static_cast<int>(f);
    return 0;
}

/* "-t": blanks separate the date from the time; every part must be used. */
static int parse_time_option(const char *text)
{
    // strtok_r writes terminators into the text, so it works on a copy. The tokens point into that
    // copy, which must live as long as they do.
    std::string copy = text;
    std::vector<char *> tokens;
    char *save = nullptr;
    for (char *tok = strtok_r(copy.data(), " ", &save); tok; tok = strtok_r(nullptr, " ", &save))
        tokens.push_back(tok);
    int pos = 0;
    int32_t acc;
    timestamp_t t;
    // The settings change only when all tokens were used: "12:30 5" stops after the first one and
    // is refused.
    if (tokens.empty() || parse_date_time(tokens.data(), static_cast<int>(tokens.size()), &pos, &acc, &t) < 0 ||
        pos != static_cast<int>(tokens.size()))
        return -1;
    command_line_date_time_acc = acc;
    command_line_date_time = t;
    return 0;
}

// The returned 1 is passed on by the parser as the exit status.
static int invalid(const char *prog, const char *arg, int opt)
{
    fprintf(stderr, "Invalid value \"%s\" for option \"-%c\"\n", arg, opt);
    usage(prog);
    return 1;
}

// Returns -1 when the program should go on, otherwise the exit status: 0 after the help text, 1
// after an error. Options take effect in the order given, so the last of several equal ones wins.
int iecmon_parse_command_line(int argc, char *argv[])
{
    static const struct option longopts[] = {
        {"help", no_argument, nullptr, 'h'},       {"input", required_argument, nullptr, 'i'},
        {"display", no_argument, nullptr, 'd'},    {"frequency", required_argument, nullptr, 'f'},
        {"verbose", no_argument, nullptr, 'v'},    {"precision", required_argument, nullptr, 'p'},
        {"time", required_argument, nullptr, 't'}, {"quiet", no_argument, nullptr, 'q'},
        {nullptr, 0, nullptr, 0}};
    const char *prog = argv[0];
    // With glibc, 0 makes getopt_long start afresh, so a further call in the same process scans
    // its own arguments from the beginning.
    optind = 0;
    int c;
    long v;
    while ((c = getopt_long(argc, argv, "hi:f:dvp:t:q", longopts, nullptr)) != -1) {
        switch (c) {
        case 'h':
            usage(prog);
            return 0;
        case 'i':
            // Points to the argument itself, not to a copy, so argv must outlive its use.
            input_filename = optarg;
            break;
        case 'd':
            display_output = 1;
            break;
        case 'f':
            if (read_int(optarg, 1, 3600000, &v) < 0)
                return invalid(prog, optarg, c);
            update_frequency = static_cast<int>(v);
            break;
        case 'p':
            if (parse_precision(optarg, &value_integral, &value_precision) < 0)
                return invalid(prog, optarg, c);
            break;
        case 't':
            if (parse_time_option(optarg) < 0)
                return invalid(prog, optarg, c);
            break;
        case 'q':
            quiet = 1;
            break;
        case 'v':
            verbose = 1;
            break;
        // getopt_long has already printed its own message about the unknown option or missing
        // value.
        case '?':
            usage(prog);
            return 1;
        default:
            fprintf(stderr, "?? getopt returned character code 0%o ??\n", c);
            return 1;
        }
    }
    // Arguments that belong to no option are refused; the input file has to be named with "-i".
    if (optind < argc) {
        usage(prog);
        return 1;
    }
    // A printed number has at least one digit before the point, so ".3" counts as "1.3" and gets a
    // width of 5.
    if (value_integral == 0)
        value_integral = 1;
    // Computed after the loop, when both lengths are final: "8.2" gives 8 + 2 + 1 = 11, "6" gives
    // 6 because no point is printed.
    value_length = value_precision != 0 ? value_integral + value_precision + 1 : value_integral;
    return -1;
}
