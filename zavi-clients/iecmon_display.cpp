/* Display mode: a full-screen table of every capability's latest sample,
 * redrawn every update_frequency ms. A key press stops the program like
 * an interrupt. Runs in its own thread; the readers hand samples over
 * under each entry's data_lock. */
#include <curses.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "iecmon.h"

// Draws the names once in the left column, then loops over clock, latest values, key check and
// wait. Names and values both walk pqlist_cap from the same first row, so a row matches its entry
// only while the list stays unchanged. The loop ends on terminate or on a key, which calls
// request_terminate, and the cleanup handler then gives the terminal back; clearing
// screen_initialized keeps a later call from running endwin again.
static void display_thread_cleanup_handler(void)
{
    if (verbose)
        fprintf(stderr, "display_thread_cleanup_handler()\n");
    if (screen_initialized) {
        endwin();
        screen_initialized = 0;
    }
}

static void draw_values(int first_row, int column)
{
    int row = first_row;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        // The sample is copied out so that data_lock is not held during the slower drawing, and
        // its time, value and status belong together.
        pthread_mutex_lock(&ce->data_lock);
        data_t d = ce->data;
        pthread_mutex_unlock(&ce->data_lock);
        move(row, column);
        if (!quiet) {
            time_t sec = d.time.sec;
            struct tm tm;
            gmtime_r(&sec, &tm);
            printw("%02d/%02d/%04d %02d:%02d:%02d.%09u ", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
                   tm.tm_min, tm.tm_sec, d.time.ns);
        }
        printw("%*.*f", value_length, value_precision, d.value);
        if (!quiet)
            printw(" (0x%08x)", d.status);
        row++;
    }
}

void *display_thread(void *)
{
    initscr();
    screen_initialized = 1;
    keypad(stdscr, TRUE);
    nonl();
    noecho();
    cbreak();
    curs_set(0);
    // getch now returns ERR at once when no key waits; otherwise the redraw loop would stop there.
    nodelay(stdscr, TRUE);

    int first_row = quiet ? 0 : 1;
    int column = 0, row = first_row;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        const char *name = ce->label ? ce->label : "";
        mvprintw(row++, 0, "%s", name);
        int len = static_cast<int>(strlen(name));
        // Values start one column past the longest name: names of 2 and 5 characters give column
        // 6.
        if (len + 1 > column)
            column = len + 1;
    }

    while (!terminate) {
        if (!quiet) {
            time_t now = time(nullptr);
            struct tm tm;
            gmtime_r(&now, &tm);
            mvprintw(0, 0, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
        }
        draw_values(first_row, column);
        refresh();
        if (getch() != ERR) {
            request_terminate();
            break;
        }
        /* A long period must not hold up the end of the program. */
        for (int waited = 0; waited < update_frequency && !terminate; waited += 50) {
            // A period of 120 ms is slept as 50, 50 and 20, so terminate is seen within about 50
            // ms.
            int slice = update_frequency - waited < 50 ? update_frequency - waited : 50;
            usleep(static_cast<useconds_t>(slice) * 1000u);
        }
    }
    if (verbose)
        fprintf(stderr, "display_thread(): left loop\n");
    display_thread_cleanup_handler();
    return nullptr;
}
