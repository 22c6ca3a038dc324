/* Command-line options common to the daemon's clients. parse_options and
 * check_options_dump run before any other thread starts (getopt state). */
#include "libiecd.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "pq_root.h"

/* A decimal number that must use the whole text; 0 when it does. */
static int read_decimal(const char *text, long long lo, long long hi, long long *value)
{
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // An empty text leaves end at its start, and "12x" leaves it at the x; both are refused.
    if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi)
        return -1;
    *value = v;
    return 0;
}

/* The default socket follows PQ_ROOT like the daemon's own default. */
static const char *default_socket(void)
{
    // Static storage keeps the returned pointer valid in opt->local after the call; a further call
    // writes to the same buffer.
    static char path[256];
    if (pq_root_path(PQ_DEFAULT_SOCKET, path, sizeof path) < 0)
        return PQ_DEFAULT_SOCKET;
    return path;
}

int parse_options(int argc, char *const argv[], cmd_options_t *opt)
{
    memset(opt, 0, sizeof *opt);
    opterr = 0;
    optind = 0; /* full re-initialisation, so a caller may parse again */
    int c;
    long long v;
    while ((c = getopt(argc, argv, "i:l:p:t:d:f:n:")) != -1) {
        switch (c) {
        case 'i':
            opt->ip = optarg;
            break;
        case 'l':
            opt->local = optarg;
            break;
        case 'p':
            // Zero is refused because a port of 0 stands for "no TCP" here and in init_connect.
            if (read_decimal(optarg, 1, 65535, &v) < 0)
                return -1;
            opt->port = static_cast<uint16_t>(v);
            break;
        case 't':
            opt->time = optarg;
            break;
        case 'd':
            opt->date = optarg;
            break;
        case 'f':
            if (read_decimal(optarg, 0, UINT32_MAX, &v) < 0)
                return -1;
            opt->flags = static_cast<uint32_t>(v);
            break;
        case 'n':
            if (read_decimal(optarg, INT32_MIN, INT32_MAX, &v) < 0)
                return -1;
            opt->number = static_cast<int32_t>(v);
            break;
        default:
            return -1;
        }
    }
    if (optind < argc) {
        if (read_decimal(argv[optind], 0, UINT32_MAX, &v) < 0)
            return -1;
        opt->id = static_cast<uint32_t>(v);
        optind++;
    }

    // Either TCP option demands both and rules out -l: "-p 5000" alone fails, as does "-i" without
    // "-p".
    bool tcp = opt->port != 0 || opt->ip != nullptr;
    if (tcp)
        return opt->port != 0 && opt->ip != nullptr && opt->local == nullptr ? 0 : -1;
    if (opt->local == nullptr)
        opt->local = default_socket();
    return 0;
}

int check_options_client(const cmd_options_t *opt)
{
    // Numbers are judged by value, so "-n 0" looks the same as no -n and passes.
    if (opt->time || opt->date || opt->flags || opt->number || opt->id)
        return -1;
    return 0;
}

// Gives the start time in *sec and *ns and prints it in UTC. If the clock reads 100000 (03:46:40
// on 2 January 1970), -t or -d yields 86400 with *acc_time 1; without them *sec stays 100000 and
// *acc_time 0.
int check_options_dump(cmd_options_t *opt, long *sec, int *ns, int *acc_time)
{
    *acc_time = 0;
    time_t now = time(nullptr);
    struct tm midnight;
    gmtime_r(&now, &midnight);
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;

    // An omitted -n becomes 1, written back into the caller's options.
    if (opt->number == 0)
        opt->number = 1;

    /* Only the presence of -t or -d counts: they select today's midnight. */
    if (opt->time || opt->date) {
        *sec = static_cast<long>(timegm(&midnight));
        *acc_time = 1;
    } else {
        *sec = static_cast<long>(now);
    }
    *ns = 0;

    // Broken down again from *sec, so the printed date matches whichever time was chosen.
    time_t chosen = static_cast<time_t>(*sec);
    struct tm t;
    gmtime_r(&chosen, &t);
    printf("%02d/%02d/%04d %02d:%02d:%02d (%ld.%09d) flags= 0x%08x id= %d\n", t.tm_mday, t.tm_mon + 1,
           t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, *sec, *ns, opt->flags, (int)opt->id);
    return 0;
}
