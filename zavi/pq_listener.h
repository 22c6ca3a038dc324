/* Command line, single-instance check and the listening socket of the
 * daemon. All of it runs in the initial thread before anything else. */
#ifndef PQ_LISTENER_H
#define PQ_LISTENER_H

#include <stdint.h>
#include <stdio.h>

typedef struct {
    const char *local; /* Unix-domain socket path */
    const char *ip;    /* IPv4 address to bind the TCP socket to */
    uint16_t port;     /* TCP port; 0 = no TCP listener */
    int debug;
    int fork;
} cmd_options_t;

int parse_options(int argc, char **argv, cmd_options_t *options);
/* True when the command line asks for the usage (-h or --help): the daemon
 * then prints it and ends without starting. */
bool wants_usage(int argc, char **argv);
void print_usage(FILE *out, const char *program);
int init_listener(int *listen_fd, bool *debug, int *fork_flag, int argc, char **argv);
int check_instance(int argc, char **argv);
int cmp_cmdline(const char *cmdline_path, const char *argv0);
int bname(const char *name, char *buffer, int size);
void handler(int sig);

#endif
