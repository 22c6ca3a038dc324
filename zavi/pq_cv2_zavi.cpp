/* Entry of the measurement daemon: single instance, listening socket,
 * detach, processing stages, then the accept thread and the poll loop. */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "pq_buffer.h"
#include "pq_calc.h"
#include "pq_listener.h"
#include "pq_log.h"
#include "pq_poll.h"
#include "pq_socket.h"
#include "pq_acdc.h"
#include "pq_fft.h"
#include "pq_flicker.h"
#include "pq_frequency_pll.h"
#include "pq_status.h"
#include "pqdev.h"

// Brings the daemon up in a fixed order and then stays in poll_loop on the main thread. The socket
// is bound before the detach, so a bind failure ends the starting process and the child inherits
// the descriptor. Processing stages, semaphores and channel records are set up before the two
// threads that may use them start.
static int listen_fd = -1;

int main(int argc, char **argv)
{
    if (wants_usage(argc, argv)) {
        print_usage(stdout, argv[0]);
        return 0;
    }
    zlog_open();
    if (check_instance(argc, argv) != 0) {
        zlog(LOG_CRIT, "Process already running. Terminating.\n");
        return 0;
    }
    char sim_error[256];
    if (pqdev_is_simulated(PQ_ADCRAW_PATH) && pqdev_sim_init(sim_error, sizeof sim_error) != 0) {
        zlog(LOG_CRIT, "Simulated recorder: %s. Terminating.\n", sim_error);
        return 0;
    }
    int fork_flag = 1;
    if (init_listener(&listen_fd, &zavi_status.debug, &fork_flag, argc, argv) != 0) {
        zlog(LOG_CRIT, "Cannot bind to socket. Terminating.\n");
        return 0;
    }
    // The detach has to come before any pthread_create, as only the calling thread exists in the
    // child after a fork.
    if (fork_flag && fork() != 0)
        return 0;

    /* A write to a vanished peer must fail, not kill the daemon. */
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    // Threads inherit the signal mask of their creator, so blocking SIGPIPE here covers both
    // threads started below.
    sigprocmask(SIG_BLOCK, &pipe_set, nullptr);
    signal(SIGINT, handler);

    fft_init(FFT_INIT);
    frequ_pll_init(2, 0, 0);
    frequ_pll_init(zavi_status.config_lock, zavi_status.ch_lock, zavi_status.frequency);
    flicker_init(zavi_status.frequency);
    acdc_init();

    poll_conn.cnt = 0;
    // Both semaphores start at 1 and so work as mutexes.
    sem_init(&poll_conn.sem, 0, 1);
    sem_init(&zavi_status.sem, 0, 1);
    buf_channel_init();

    pthread_t accept_thread, acquisition_thread;
    if (pthread_create(&accept_thread, nullptr, listen_on_socket, &listen_fd) != 0 ||
        pthread_create(&acquisition_thread, nullptr, working_thread, nullptr) != 0) {
        zlog(LOG_CRIT, "Cannot start the daemon's threads. Terminating.\n");
        return 0;
    }
    poll_loop();
    return 0;
}
