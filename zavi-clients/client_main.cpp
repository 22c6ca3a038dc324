/* client's main thread: the daemon connection, the conversion of handed
 * over lines into requests, and the hex dump of every block that arrives. */
#include <getopt.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "client.h"
#include "libiecd.h"
#include "pq_util.h"

// Connects to the daemon, then serves two sources in one loop: lines handed over by the input
// thread and blocks arriving on the socket. Each pass polls the socket for at most 100 ms, then,
// holding rd.sem, turns a waiting line into bytes with parse_raw, sends them and prints what the
// poll found. One buffer serves both directions, because a request is written out before the next
// read overwrites it. The thread starts once the connection stands and is joined before what it
// shares is released.
static void usage_line(void) { printf("client [-p port -i ipaddress] [-l localsocket] [-h]\n"); }

/* -h asks for the usage line; parse_options does not know it. */
static bool help_asked(int argc, char *argv[])
{
    opterr = 0;
    // Zero makes glibc's getopt start over, and the same reset below keeps a later scan of argv
    // from starting at this one's end.
    optind = 0;
    int c;
    bool help = false;
    while ((c = getopt(argc, argv, "hi:l:p:t:d:f:n:")) != -1)
        if (c == 'h')
            help = true;
    optind = 0;
    return help;
}

static bool is_quit(const char *line)
{
    size_t skip = strspn(line, " \t");
    // The word must end after its four letters: "  quit now" counts, "quits" does not.
    return strncmp(line + skip, "quit", 4) == 0 && (line[skip + 4] == '\0' || strchr(" \t\n", line[skip + 4]));
}

static void print_block(const unsigned char *b, ssize_t n, const rdline_t *rd)
{
    printf("\b\b\b\b\b\b%s", CLIENT_PROMPT);
    for (ssize_t i = 0; i < n; i++)
        printf("%02x ", b[i]);
    printf("\n");
    if (rd->prompt)
        printf("%s", CLIENT_PROMPT);
    fflush(stdout);
}

int main(int argc, char *argv[])
{
    if (help_asked(argc, argv)) {
        usage_line();
        return 0;
    }
    cmd_options_t opt;
    if (parse_options(argc, argv, &opt) < 0 || check_options_client(&opt) < 0) {
        usage_line();
        return 1;
    }
    unsigned char *buffer = static_cast<unsigned char *>(malloc(CLIENT_BUFFER_SIZE));
    if (buffer == nullptr) {
        printf("Cannot allocate memory\n");
        return 1;
    }
    int fd = -1;
    if (init_connect(&fd, &opt) < 0) {
        printf("Cannot connect to socket\n");
        free(buffer);
        return 255;
    }

    rdline_t rd;
    memset(&rd, 0, sizeof rd);
    sem_init(&rd.sem, 0, 1);
    if (pipe(rd.wake_fd) < 0) {
        perror("pipe");
        return 255;
    }
    pthread_t input;
    if (pthread_create(&input, nullptr, readline_thread, &rd) != 0) {
        printf("Cannot start the input thread\n");
        return 255;
    }

    /* At the end of input the replies still on their way are shown
     * before the program ends: it waits for a pause in the daemon's output. */
    const int QUIET_POLLS = 5;
    int draining = 0;
    bool quit = false;
    while (!quit) {
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0)
            break;
        // Taken only after the poll, so the input thread can hand over a line while this one
        // sleeps; held through print_block, which reads rd.prompt.
        sem_wait(&rd.sem);
        bool quit_line = false;
        if (rd.newline) {
            rd.newline = 0;
            if (is_quit(rd.line) && rd.input_ended) {
                draining = 1;
            } else if (is_quit(rd.line)) {
                // A typed quit sets its own flag instead of quit, so a block the poll already
                // found is still printed below.
                quit_line = true;
            } else {
                int count = CLIENT_BUFFER_SIZE;
                if (parse_raw(rd.line, static_cast<int>(strlen(rd.line)), buffer, &count) == 0) {
                    if (count > 0 && write_loop(fd, buffer, static_cast<size_t>(count)) < 0)
                        quit = true;
                } else {
                    printf("%sParse error\n", CLIENT_PROMPT);
                    fflush(stdout);
                }
            }
        }
        if (!quit && r > 0) {
            ssize_t n = read(fd, buffer, CLIENT_BUFFER_SIZE);
            if (n <= 0)
                quit = true;
            else
                print_block(buffer, n, &rd);
        }
        // Counts quiet polls from 1 and falls back to 1 whenever data is there: five in a row,
        // about half a second, reach 6 and pass QUIET_POLLS.
        if (draining)
            draining = r > 0 ? 1 : draining + 1;
        if (quit_line || draining > QUIET_POLLS)
            quit = true;
        sem_post(&rd.sem);
    }

    (void)!write(rd.wake_fd[1], "q", 1);
    pthread_join(input, nullptr);
    close(rd.wake_fd[0]);
    close(rd.wake_fd[1]);
    sem_destroy(&rd.sem);
    free(rd.line);
    free(buffer);
    close(fd);
    return 0;
}
