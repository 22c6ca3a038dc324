/* client: a console that sends typed number tokens (or a file of them) to
 * the daemon as raw request bytes and prints whatever arrives as hex.
 * The input thread reads lines with readline and hands each one to the
 * main thread through rdline_t, one line at a time. */
#ifndef CLIENT_H
#define CLIENT_H

#include <semaphore.h>

#define CLIENT_PROMPT "hex> "
#define CLIENT_BUFFER_SIZE 2048

typedef struct {
    sem_t sem;    /* guards line and newline */
    char *line;   /* last line entered, reused */
    int newline;  /* a line waits for the main thread */
    volatile int prompt; /* the input thread is inside the line editor */
    int input_ended; /* the "quit" in line stands for the end of input */
    size_t capacity;
    int wake_fd[2]; /* the main thread writes here to end the input thread */
} rdline_t;

int parse_raw(const char *line, int length, unsigned char *buffer, int *count);
void *readline_thread(void *arg);

#endif
