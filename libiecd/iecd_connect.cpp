/* Opens the stream connection to the daemon: TCP when a port is given,
 * otherwise its Unix-domain socket. */
#include "libiecd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* Creates the socket and connects it to addr. The descriptor is stored
 * as soon as the socket exists; a refused connection closes it again, so a
 * failed call leaves nothing open behind the caller's back. */
static int connect_to(int *fd, int domain, const struct sockaddr *addr, socklen_t size)
{
    *fd = socket(domain, SOCK_STREAM, 0);
    if (*fd < 0) {
        printf("socket() failed.\n");
        return -1;
    }
    if (connect(*fd, addr, size) < 0) {
        printf("connect() failed.\n");
        close(*fd);
        *fd = -1;
        return -1;
    }
    return 0;
}

static int connect_tcp(int *fd, const cmd_options_t *opt)
{
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(opt->port);
    if (opt->ip == nullptr || inet_aton(opt->ip, &addr.sin_addr) == 0) {
        printf("connect() failed.\n");
        return -1;
    }
    return connect_to(fd, AF_INET, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr);
}

static int connect_local(int *fd, const cmd_options_t *opt)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    /* A path that does not fit would connect to a truncated name. */
    if (opt->local == nullptr || strlen(opt->local) >= sizeof addr.sun_path) {
        printf("connect() failed.\n");
        return -1;
    }
    strncpy(addr.sun_path, opt->local, sizeof addr.sun_path - 1);
    return connect_to(fd, AF_UNIX, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr);
}

int init_connect(int *fd, const cmd_options_t *opt)
{
    int ret = opt->port != 0 ? connect_tcp(fd, opt) : connect_local(fd, opt);
    fflush(stdout);
    return ret;
}
