/* iecmon: registers the capabilities of an input file with the daemon and
 * writes their samples into one file per capability, or shows the latest
 * values on a full-screen display. Settings are set by the main thread
 * before any other thread starts; terminate is the only shared flag. */
#ifndef IECMON_H
#define IECMON_H

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <vector>

#include "libiecd.h"
#include "pq_list.h"

typedef enum {
    STAT_IDLE = 0,
    STAT_UNADDR = 1,
    STAT_INADDR = 2,
    STAT_CONF = 3,
    STAT_TN_CONF = 4,
    STAT_INTERCONNECTION = 5,
    STAT_SYS_CONF = 6
} status_t;

#define IECMON_NO_THREAD ((pthread_t)-1)
#define IECMON_ADDR_MAX 63
#define IECMON_LINE_MAX 2048
#define IECMON_CONF_FILE "iecmon.conf"

/* One capability of the input file; the list node comes first. */
typedef struct {
    pqlist_head_t list;
    char *label;
    int32_t acc;
    timestamp_t start;
    capability_spec_t cs;
    char *chId;
    char *linkId;
    int32_t nSamples;
    uint32_t id; /* written by the reader, read by the second pass: g_entries_lock */
    int registered; /* the daemon gave the id: g_entries_lock */
    pthread_t thread_id;
    int finished; /* the reader has ended: g_entries_lock */
    status_t sock_st;
    char sock_name[IECMON_ADDR_MAX + 1];
    int fd;
    int mid_request; /* a read is on the wire: the stream holds a reply to come;
                        left set by a cancellation until the capability is released */
    char dir[32];
    FILE *out;
    data_t data; /* latest sample for the display: data_lock */
    pthread_mutex_t data_lock;
} capentry_t;

/* Settings of the command line. */
extern const char *input_filename;
extern int display_output;
extern int update_frequency;
extern int value_integral, value_precision, value_length;
extern int quiet, verbose;
extern int command_line_date_time_acc;
extern timestamp_t command_line_date_time;
extern pthread_t main_thread_id;
extern std::atomic<int> terminate;
extern std::atomic<int> screen_initialized;

extern pqlist_head_t pqlist_cap;
/* Guards the entries' id, registered, finished and thread_id while readers
 * run, and goes with g_entries_changed, which wakes the main thread when a
 * reader registers or ends or the program is asked to stop. */
extern pthread_mutex_t g_entries_lock;
extern pthread_cond_t g_entries_changed;

/* iecmon_options.cpp */
void usage(const char *prog);
/* Returns -1 to go on, or the exit status the program ends with. */
int iecmon_parse_command_line(int argc, char *argv[]);
void get_now(char *buf, size_t size);
void get_now1(char *buf, size_t size);
/* tokens[*pos] is the current token; on success *pos is the first unused. */
int parse_date_time(char **tokens, int ntokens, int *pos, int32_t *acc, timestamp_t *t);

/* iecmon_conf.cpp */
/* One step of the configuration: open the connection to an address, or
 * send one command's record on the connection opened last. */
typedef struct {
    status_t st;
    std::string addr;
    std::vector<unsigned char> bytes;
} conf_step_t;
/* Reads the tokens of the configuration text (comments removed) into
 * steps; nothing is sent yet. 0, or -1 with the reason on stderr. */
int plan_configuration(char *text, std::vector<conf_step_t> *steps);
int configure(status_t *addr_st, char *addr, size_t addr_size);
int conn(status_t st, const char *addr, int *fd);
int process(int fd, status_t st, const unsigned char *bytes, int len);
void configure_errmsg(status_t st);
int conf_record_size(status_t st, const unsigned char *bytes, int len);

/* iecmon_input.cpp */
capentry_t *new_entry(void);
void del_entry(capentry_t *ce);
void del_all_entries(void);
int find_id(const char *label, uint32_t *id);
int parse_input_line(char *line);
int parse_input(const char *filename, int *line_number);
const char *entry_name(const capentry_t *ce);

/* iecmon_read.cpp */
int read_data(status_t st, const char *addr);
void *read_thread(void *arg);
int read_thread1(capentry_t *ce);
int header_output(capentry_t *ce);
int format_sample(char *buf, size_t size, const capentry_t *ce, const data_t *d);
void request_terminate(void);
void cleanup(void);
int cancel_thread(pthread_t *t, const char *caller, const char *name);
int join_thread(pthread_t *t, const char *caller, const char *name);

/* iecmon_display.cpp */
void *display_thread(void *arg);

/* iecmon_signal.cpp */
int start_signal_thread(void);
void stop_signal_thread(void);

#endif
