/* The interrupt: SIGINT is blocked in every thread and taken by one
 * thread in sigwait, which only asks the main thread to stop; the main
 * thread then cancels and joins the readers. */
#include <signal.h>
#include <string.h>

#include "iecmon.h"

static pthread_t signal_thread_id = IECMON_NO_THREAD;

static void *signal_thread(void *)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    for (;;) {
        int sig;
        if (sigwait(&set, &sig) != 0)
            continue;
        if (verbose)
            fprintf(stderr, "handler(): thread id = %lx\n", static_cast<unsigned long>(pthread_self()));
        request_terminate();
    }
    return nullptr;
}

/* Called first thing in main, so that every later thread inherits the mask. */
int start_signal_thread(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    return pthread_create(&signal_thread_id, nullptr, signal_thread, nullptr) == 0 ? 0 : -1;
}

void stop_signal_thread(void)
{
    if (signal_thread_id == IECMON_NO_THREAD)
        return;
    pthread_cancel(signal_thread_id);
    pthread_join(signal_thread_id, nullptr);
    signal_thread_id = IECMON_NO_THREAD;
}
