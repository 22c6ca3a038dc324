/* Start-up helpers: options, the single-instance test over /proc and the
 * listening socket, which is bound before the daemon detaches so that
 * clients started right after it can connect at once. */
#include "pq_listener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "pq_log.h"
#include "pq_root.h"
#include "pq_wire.h"

// Turns the command line into one listening stream socket, Unix-domain or IPv4 TCP, and tells
// whether the same program already runs on the same root. Option parsing settles the address
// first, and the socket code relies on its result: port 0 means that a Unix path is set. The
// instance test shares no state with this; it compares program names from /proc, then PQ_ROOT
// values. Option strings are not copied but point into argv or into the static buffer below.
static char default_socket[256];

// Falls back to the unprefixed path when the root path cannot be built. The buffer is static
// because options->local keeps pointing to it after parsing.
static const char *default_local(void)
{
    if (pq_root_path(PQ_DEFAULT_SOCKET, default_socket, sizeof default_socket) != 0)
        snprintf(default_socket, sizeof default_socket, "%s", PQ_DEFAULT_SOCKET);
    return default_socket;
}

int parse_options(int argc, char **argv, cmd_options_t *options)
{
    options->local = nullptr;
    options->ip = nullptr;
    options->port = 0;
    options->debug = 0;
    options->fork = 1;

    bool valid = true;
    int c;
    opterr = 0;
    optind = 0; /* glibc: full re-initialisation of the parser */
    while (valid && (c = getopt(argc, argv, "i:l:p:df")) != -1) {
        switch (c) {
        case 'i': options->ip = optarg; break;
        case 'l': options->local = optarg; break;
        case 'p': options->port = static_cast<uint16_t>(strtoul(optarg, nullptr, 10)); break;
        case 'd': options->debug = 1; break;
        case 'f': options->fork = 0; break;
        default: valid = false; break;
        }
    }
    if (options->local && (options->port || options->ip))
        valid = false;
    if (options->ip && options->port == 0)
        valid = false;
    // Only the address is reset; debug and fork keep what was parsed before the error. So "-f -x"
    // stays in the foreground, while "-x -f" stops at x and never sees f.
    if (!valid) {
        zlog(LOG_INFO, "Wrong command line options. Using defaults.\n");
        options->local = default_local();
        options->port = 0;
        options->ip = nullptr;
        return PQ_ERR_FAILED;
    }
    if (options->local == nullptr && options->port == 0)
        options->local = default_local();
    return 0;
}

// Compares whole words and ends at "--". In "-l -h" the second word is the socket path, so it does
// not ask for the usage.
bool wants_usage(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--") == 0)
            return false;
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0)
            return true;
        /* The value of an option that takes one is not an option. */
        if (strcmp(a, "-l") == 0 || strcmp(a, "-p") == 0 || strcmp(a, "-i") == 0)
            i++;
    }
    return false;
}

void print_usage(FILE *out, const char *program)
{
    fprintf(out,
            "Usage: %s [-l path | -p port [-i address]] [-d] [-f]\n"
            "  -l path     listen on a Unix-domain socket at path (default %s)\n"
            "  -p port     listen on a TCP socket at port\n"
            "  -i address  with -p: bind to this IPv4 address instead of all\n"
            "  -d          debug traces in the system log\n"
            "  -f          stay in the foreground\n"
            "  -h, --help  print this text and end\n"
            "An invalid command line falls back to the default socket.\n",
            program, PQ_DEFAULT_SOCKET);
}

static void log_listening(const cmd_options_t *o)
{
    if (o->local) {
        zlog(LOG_INFO, "Listening at %s\n", o->local);
    } else if (o->ip) {
        zlog(LOG_INFO, "Listening at %s:%d\n", o->ip, o->port);
    } else {
        // Bound to all addresses, so the host name is resolved to have one to show. A failure here
        // costs only the log line.
        char host[129];
        struct addrinfo hints = {}, *res = nullptr;
        hints.ai_family = AF_INET;
        if (gethostname(host, 128) != 0)
            return;
        // gethostname() may leave a truncated name unterminated.
        host[128] = '\0';
        if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr)
            return;
        char text[INET_ADDRSTRLEN];
        const struct sockaddr_in *a = reinterpret_cast<const struct sockaddr_in *>(res->ai_addr);
        if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text))
            zlog(LOG_INFO, "Listening at %s:%d\n", text, o->port);
        freeaddrinfo(res);
    }
}

int init_listener(int *listen_fd, bool *debug, int *fork_flag, int argc, char **argv)
{
    cmd_options_t o;
    // The result can be ignored because a rejected command line still leaves usable defaults in o.
    parse_options(argc, argv, &o);
    *debug = o.debug != 0;
    *fork_flag = o.fork;

    struct sockaddr_un un = {};
    struct sockaddr_in in = {};
    struct sockaddr *addr;
    socklen_t addr_len;
    int family;
    if (o.port == 0) {
        family = AF_UNIX;
        un.sun_family = AF_UNIX;
        size_t len = strlen(o.local);
        memcpy(un.sun_path, o.local, len < sizeof un.sun_path ? len : sizeof un.sun_path);
        addr = reinterpret_cast<struct sockaddr *>(&un);
        addr_len = sizeof un;
    } else {
        family = AF_INET;
        in.sin_family = AF_INET;
        in.sin_port = htons(o.port);
        in.sin_addr.s_addr = htonl(INADDR_ANY);
        // An address that does not parse must not leave INADDR_ANY in place, or the port would
        // open on all interfaces.
        if (o.ip && inet_pton(AF_INET, o.ip, &in.sin_addr) != 1)
            in.sin_addr.s_addr = htonl(INADDR_NONE);
        addr = reinterpret_cast<struct sockaddr *>(&in);
        addr_len = sizeof in;
    }

    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A second socket tests the address, since fd must stay unconnected for bind() and listen().
    int probe = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (probe >= 0)
            close(probe);
        zlog(LOG_INFO, "socket() failed.\n");
        return PQ_ERR_FAILED;
    }
    int saved = errno;
    // A successful connect means that somebody is listening there. This has to come before the
    // unlink() below, which would otherwise take away the name of a running daemon's socket.
    // Without a probe socket the test is skipped.
    if (probe >= 0 && connect(probe, addr, addr_len) == 0) {
        close(probe);
        close(fd);
        zlog(LOG_INFO, "Socket is in use.\n");
        return PQ_ERR_FAILED;
    }
    errno = saved;
    if (probe >= 0)
        close(probe);

    if (o.local)
        unlink(o.local); /* a stale socket of an earlier run */
    if (bind(fd, addr, addr_len) != 0) {
        close(fd);
        zlog(LOG_INFO, "bind() failed.\n");
        return PQ_ERR_FAILED;
    }
    if (listen(fd, 700) != 0) {
        close(fd);
        zlog(LOG_INFO, "listen() failed.\n");
        return PQ_ERR_FAILED;
    }
    log_listening(&o);
    *listen_fd = fd;
    return 0;
}

// Copies the last path component of the text before the first space: "/usr/bin/prog -d" gives
// "prog". A name longer than size - 1 is cut, still terminated, and reported as -1; size must be
// at least 1.
int bname(const char *name, char *buffer, int size)
{
    const char *end = name;
    while (*end && *end != ' ')
        end++;
    const char *start = name;
    for (const char *p = name; p < end; p++)
        if (*p == '/')
            start = p + 1;
    int len = static_cast<int>(end - start);
    int r = 0;
    if (len > size - 1) {
        len = size - 1;
        r = -1;
    }
    memcpy(buffer, start, len);
    buffer[len] = '\0';
    return r;
}

// Arguments in a /proc cmdline file are separated by null bytes, so line reads as a string that
// ends after the program name. Kernel threads have an empty file and count as different.
int cmp_cmdline(const char *cmdline_path, const char *argv0)
{
    FILE *f = fopen(cmdline_path, "r");
    if (f == nullptr)
        return -1;
    char line[128];
    bool got = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!got)
        return -1;
    char a[128], b[128];
    if (bname(line, a, sizeof a) != 0 || bname(argv0, b, sizeof b) != 0)
        return -1;
    return strcmp(a, b) == 0 ? 0 : -1;
}

/* A daemon running on a private root (PQ_ROOT, tests and demos) is another
 * recorder: only daemons on the same root count as the same instance. */
static bool same_root(long pid)
{
    const char *mine = getenv("PQ_ROOT");
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/environ", pid);
    FILE *f = fopen(path, "r");
    // With an unreadable environment the other process is taken to run on the default root, so it
    // matches only if PQ_ROOT is unset or empty here.
    if (f == nullptr)
        return mine == nullptr || *mine == '\0';
    static const char key[] = "PQ_ROOT=";
    std::string theirs;
    std::string entry;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c != '\0') {
            entry.push_back(static_cast<char>(c));
            continue;
        }
        // Entries end in a null byte. The key without its terminator is 8 characters, so
        // "PQ_ROOT=/tmp/a" leaves "/tmp/a"; an absent variable leaves theirs empty, equal to an
        // unset one here.
        if (entry.compare(0, sizeof key - 1, key) == 0)
            theirs = entry.substr(sizeof key - 1);
        entry.clear();
    }
    fclose(f);
    return theirs == (mine != nullptr ? mine : "");
}

int check_instance(int, char **argv)
{
    DIR *dir = opendir("/proc");
    if (dir == nullptr)
        return PQ_ERR_FAILED;
    int matches = 0;
    struct dirent *e;
    while ((e = readdir(dir)) != nullptr) {
        if (e->d_type != DT_DIR)
            continue;
        char *rest = nullptr;
        long pid = strtol(e->d_name, &rest, 10);
        // Only names that are numbers throughout are process directories; "12ab" or "sys" is
        // passed over.
        if (rest == e->d_name || *rest != '\0')
            continue;
        char path[128];
        snprintf(path, sizeof path, "/proc/%ld/cmdline", pid);
        if (cmp_cmdline(path, argv[0]) == 0 && same_root(pid))
            matches++;
    }
    closedir(dir);
    // The scan also meets the calling process itself, so one match is normal and a second means
    // another instance.
    return matches > 1 ? PQ_ERR_FAILED : 0;
}

// Restoring the default action and raising the signal again lets the process end by that signal,
// so its parent sees the true cause instead of a plain exit.
void handler(int sig)
{
    fflush(stdout);
    signal(sig, SIG_DFL);
    raise(sig);
}
