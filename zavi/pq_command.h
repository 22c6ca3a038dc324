/* The command reader of the daemon socket protocol. */
#ifndef PQ_COMMAND_H
#define PQ_COMMAND_H

/* Executes every complete command waiting on fd. Returns 0, or
 * PQ_ERR_NOCONN when the stream ended or failed (the caller then closes the
 * connection). Caller holds poll_conn.sem. */
int parse_command(int fd);

#endif
