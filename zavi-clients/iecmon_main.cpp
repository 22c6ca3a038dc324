/* iecmon's start and end: command line, "iecmon.conf", the input file,
 * the reading, and the release of everything it registered. */
#include "iecmon.h"

// Ends with 0 after a reading or the help text, 1 for a bad command line and 255 when the set-up
// fails. Each failure after the signal thread has started stops that thread before returning.
int main(int argc, char *argv[])
{
    main_thread_id = pthread_self();
    int status = iecmon_parse_command_line(argc, argv);
    if (status >= 0)
        return status;
    char now[32];
    if (verbose) {
        get_now1(now, sizeof now);
        fprintf(stderr, "%s main_thread_id=%lx\n", now, static_cast<unsigned long>(main_thread_id));
    }
    get_now1(now, sizeof now);
    printf("Input file: \"%s\"\n", input_filename);
    printf("Started at: %s UTC\n", now);
    fflush(stdout);

    if (start_signal_thread() < 0) {
        fprintf(stderr, "Interrupt handling cannot be set up.\n");
        return 255;
    }
    status_t addr_st = STAT_IDLE;
    char addr[IECMON_ADDR_MAX + 1] = "";
    if (configure(&addr_st, addr, sizeof addr) < 0) {
        fprintf(stderr, "Parsing and applying of \"%s\" failed.\n", IECMON_CONF_FILE);
        stop_signal_thread();
        return 255;
    }
    if (verbose) {
        get_now1(now, sizeof now);
        fprintf(stderr, "%s configured\n", now);
    }
    int line = 0;
    if (parse_input(input_filename, &line) < 0) {
        fprintf(stderr, "Parsing of \"%s\" failed (line %d).\n", input_filename, line);
        del_all_entries();
        stop_signal_thread();
        return 255;
    }
    if (verbose) {
        get_now1(now, sizeof now);
        fprintf(stderr, "%s input parsed\n", now);
    }
    // An interrupt during the set-up only sets the flag, so it takes effect here and no reader is
    // started.
    if (!terminate)
        (void)read_data(addr_st, addr);
    // read_data can return early, for instance when the running flag cannot be set, with readers
    // still at work. They use their entries, so they are joined before the entries are deleted.
    cleanup();
    del_all_entries();
    stop_signal_thread();
    get_now1(now, sizeof now);
    printf("Ended at: %s UTC\n", now);
    return 0;
}
