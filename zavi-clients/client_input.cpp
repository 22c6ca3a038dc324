/* The input thread of client: readline in its callback form, so that the
 * thread can be woken and end by itself and readline puts the terminal
 * back as it found it. End of input is handed over as "quit". */
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "client.h"

static rdline_t *current; /* readline's line handler has no argument */
static int input_ended;

static void hand_over(rdline_t *rd, const char *text, int ended)
{
    size_t len = strlen(text);
    sem_wait(&rd->sem);
    rd->input_ended = ended;
    if (len + 1 > rd->capacity) {
        char *bigger = static_cast<char *>(realloc(rd->line, len + 1));
        if (bigger != nullptr) {
            rd->line = bigger;
            rd->capacity = len + 1;
        }
    }
    /* A line that found no room is dropped rather than cut. */
    if (rd->line != nullptr && len + 1 <= rd->capacity) {
        memcpy(rd->line, text, len + 1);
        rd->newline = 1;
    }
    sem_post(&rd->sem);
}

static void on_line(char *line)
{
    if (line == nullptr) {
        input_ended = 1;
        current->prompt = 0;
        hand_over(current, "quit", 1);
        return;
    }
    if (*line != '\0') {
        add_history(line);
        hand_over(current, line, 0);
    }
    free(line);
}

static bool line_pending(rdline_t *rd)
{
    sem_wait(&rd->sem);
    bool pending = rd->newline != 0;
    sem_post(&rd->sem);
    return pending;
}

void *readline_thread(void *arg)
{
    rdline_t *rd = static_cast<rdline_t *>(arg);
    current = rd;
    input_ended = 0;
    rd->prompt = 1;
    rl_callback_handler_install(CLIENT_PROMPT, on_line);
    for (;;) {
        /* One line in flight: the next is read once the main thread took this one. */
        bool pending = line_pending(rd);
        struct pollfd p[2] = {{rd->wake_fd[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int nfds = pending || input_ended ? 1 : 2;
        int r = poll(p, nfds, pending ? 100 : -1);
        if (r < 0 && errno != EINTR)
            break;
        if (r > 0 && (p[0].revents & POLLIN))
            break;
        if (r > 0 && nfds == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            rl_callback_read_char();
    }
    rd->prompt = 0;
    rl_callback_handler_remove();
    return nullptr;
}
