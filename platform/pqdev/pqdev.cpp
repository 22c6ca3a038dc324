/* The device façade: a simulated descriptor is a real descriptor of
 * "/dev/null" (so numbers never clash and a stray close() is harmless)
 * registered in a table; everything not in the table goes to the kernel. */
#include "pqdev.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

#include "pq_root.h"
#include "sim_recorder.h"
#include "sim_state.h"

using namespace pqsim;

namespace {

// Guards g_fds only. It is released before each call into the recorder functions, so a slow device
// call on one descriptor does not hold up table lookups for the others.
std::mutex g_fd_mutex;
std::map<int, sim_fd_t> *g_fds = new std::map<int, sim_fd_t>; /* used until exit */

/* Copies the descriptor's state out, so the device call runs without the
 * table lock; the per-descriptor fields are written back afterwards. */
bool lookup(int fd, sim_fd_t &out)
{
    std::lock_guard<std::mutex> lock(g_fd_mutex);
    auto it = g_fds->find(fd);
    if (it == g_fds->end())
        return false;
    out = it->second;
    return true;
}

// Looks the descriptor up again instead of inserting: if pqdev_close erased the entry while the
// device call ran, the late write-back must not bring it back.
void store(int fd, const sim_fd_t &f)
{
    std::lock_guard<std::mutex> lock(g_fd_mutex);
    auto it = g_fds->find(fd);
    if (it != g_fds->end())
        it->second = f;
}

} // namespace

// Takes one of three routes: an unknown path goes to open() as given, a device that is present is
// opened at its path mapped by pq_root_path, and otherwise the recorder is opened first and its
// state is entered in the table under a fresh descriptor number.
extern "C" int pqdev_open(const char *path, int flags)
{
    device_t dev = device_of_path(path);
    if (dev == DEV_NONE)
        return open(path, flags, 0666);
    if (device_present(dev)) {
        char mapped[4096];
        if (pq_root_path(path, mapped, sizeof mapped) != 0) {
            errno = ENAMETOOLONG;
            return -1;
        }
        return open(mapped, flags);
    }
    sim_fd_t f;
    f.dev = dev;
    if (recorder_open(f) != 0)
        return -1;
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // The recorder side is already open here and has to be undone; errno is saved so that the
        // caller sees why open() failed, not what the clean-up left.
        int e = errno;
        recorder_close(f);
        errno = e;
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_fd_mutex);
    (*g_fds)[fd] = f;
    return fd;
}

extern "C" ssize_t pqdev_read(int fd, void *buf, size_t count)
{
    sim_fd_t f;
    if (!lookup(fd, f))
        return read(fd, buf, count);
    ssize_t n = recorder_read(f, buf, count);
    // Locking and the table update may change errno, so the device's value is kept across store().
    int e = errno;
    store(fd, f);
    errno = e;
    return n;
}

extern "C" ssize_t pqdev_write(int fd, const void *buf, size_t count)
{
    sim_fd_t f;
    if (!lookup(fd, f))
        return write(fd, buf, count);
    errno = EINVAL; /* the devices are driven by requests only */
    return -1;
}

extern "C" int pqdev_ioctl(int fd, unsigned long request, void *arg)
{
    sim_fd_t f;
    if (!lookup(fd, f))
        return ioctl(fd, request, arg);
    int rc = recorder_ioctl(f, request, arg);
    int e = errno;
    store(fd, f);
    errno = e;
    return rc;
}

extern "C" int pqdev_close(int fd)
{
    sim_fd_t f;
    {
        std::lock_guard<std::mutex> lock(g_fd_mutex);
        auto it = g_fds->find(fd);
        if (it == g_fds->end())
            return close(fd);
        f = it->second;
        // The entry goes before the number is closed. In the other order the kernel could hand the
        // number to another thread's pqdev_open, whose new entry would then be erased here.
        g_fds->erase(it);
    }
    recorder_close(f);
    return close(fd);
}

extern "C" int pqdev_sim_init(char *err, size_t size)
{
    std::string why;
    if (recorder_scenario(&why) != nullptr)
        return 0;
    if (err != nullptr && size > 0)
        snprintf(err, size, "%s", why.c_str());
    return -1;
}

extern "C" int pqdev_sim_start_scenario(int hold)
{
    return recorder_start_scenario(hold != 0);
}

extern "C" int pqdev_is_simulated(const char *path)
{
    device_t dev = device_of_path(path);
    return dev != DEV_NONE && !device_present(dev);
}

extern "C" int pqdev_sim_dir(char *buf, size_t size)
{
    const std::string dir = sim_dir();
    // The size must leave room for the terminating NUL: an 11-character directory needs a buffer
    // of at least 12 bytes.
    if (buf == nullptr || size == 0 || dir.empty() || dir.size() >= size)
        return -1;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return 0;
}

extern "C" void pqdev_sim_reset(void)
{
    {
        std::lock_guard<std::mutex> lock(g_fd_mutex);
        for (const auto &entry : *g_fds)
            close(entry.first);
        // Emptied along with the closes under one lock, so no lookup finds an entry whose number
        // is already closed.
        g_fds->clear();
    }
    recorder_reset();
}

extern "C" int pqdev_sim_load_text(const char *name, const char *text, char *err, size_t size)
{
    std::string why;
    if (recorder_load_text(name != nullptr ? name : "(text)", text != nullptr ? text : "", why) == 0)
        return 0;
    if (err != nullptr && size > 0)
        snprintf(err, size, "%s", why.c_str());
    return -1;
}
