/* Log output of the daemon: syslog LOCAL0, or the file named by PQ_ZAVI_LOG.
 * Called from every thread; file lines are written whole with one write. */
#include "pq_log.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int log_fd = -1;

void zlog_open(void)
{
    const char *file = getenv("PQ_ZAVI_LOG");
    if (file != nullptr && file[0] != '\0') {
        log_fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd >= 0)
            return;
    }
    openlog("pq_cv2_zavi", 0, LOG_LOCAL0);
}

static const char *priority_name(int priority)
{
    switch (priority) {
    case LOG_CRIT: return "CRIT";
    case LOG_INFO: return "INFO";
    case LOG_DEBUG: return "DEBUG";
    default: return "LOG";
    }
}

void zlog(int priority, const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);

    if (log_fd < 0) {
        syslog(LOG_LOCAL0 | priority, "%s", text);
        return;
    }
    char line[1100];
    int n = snprintf(line, sizeof line, "pq_cv2_zavi[%d] %s: %s", static_cast<int>(getpid()),
                     priority_name(priority), text);
    if (n > 0) {
        size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
        if (write(log_fd, line, len) < 0) {
            /* Nowhere left to report a failing log. */
        }
    }
}
