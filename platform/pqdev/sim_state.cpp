/* Shared key/value state of the simulated recorder, kept in a text file in
 * the simulator's directory. */
#include "sim_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pq_root.h"

namespace pqsim {

namespace {

std::mutex g_dir_mutex; /* guards the directory name; taken alone */
std::string g_dir;
bool g_dir_known = false;
std::mutex g_mutex; /* guards the cached copy; may take g_dir_mutex inside */
std::map<std::string, std::string> g_cache;
struct stat g_seen {};
bool g_loaded = false;
// Starts at 1, so the 0 that state_generation() returns without a directory never equals the
// starting value.
unsigned long g_generation = 1;

int make_dirs(const std::string &path)
{
    // Starting at 1 skips the leading slash: "/tmp/pq_sim" creates "/tmp", then "/tmp/pq_sim".
    // Components that already exist are accepted.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0775) != 0 && errno != EEXIST)
                return -1;
        }
    return 0;
}

std::string state_path()
{
    return sim_dir() + "/state";
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/* Called with g_mutex held. */
void reload_if_changed()
{
    struct stat st {};
    std::string path = state_path();
    if (stat(path.c_str(), &st) != 0) {
        // Counts the loss of the file once; further calls while it stays absent leave the
        // generation alone.
        if (g_loaded || !g_cache.empty())
            ++g_generation;
        g_cache.clear();
        g_loaded = false;
        return;
    }
    if (g_loaded && same_file(st, g_seen))
        return;
    std::ifstream in(path);
    std::map<std::string, std::string> fresh;
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first space, so "a b c" gives key "a" and value "b c". A line without a
        // space is skipped, and the last of duplicate keys wins.
        size_t sp = line.find(' ');
        if (sp != std::string::npos)
            fresh[line.substr(0, sp)] = line.substr(sp + 1);
    }
    g_cache.swap(fresh);
    ++g_generation;
    // Keeps the stat taken before the read: if the file is replaced in between, the next call sees
    // a difference and reads again.
    g_seen = st;
    g_loaded = true;
}

} // namespace

std::string sim_dir()
{
    std::lock_guard<std::mutex> lock(g_dir_mutex);
    if (!g_dir_known) {
        char buf[4096];
        if (pq_root_path("/tmp/pq_sim", buf, sizeof buf) == 0 && make_dirs(buf) == 0)
            g_dir = buf;
        else
            g_dir.clear();
        // Set on failure too: an empty name stays the answer until state_forget().
        g_dir_known = true;
    }
    return g_dir;
}

dir_lock_t::dir_lock_t() : fd_(-1)
{
    const std::string dir = sim_dir();
    if (dir.empty())
        return;
    // A separate file carries the lock because each write replaces the state file's inode by
    // rename. O_CLOEXEC keeps an exec'd child from holding the lock on.
    fd_ = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd_ >= 0)
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

dir_lock_t::~dir_lock_t()
{
    if (fd_ >= 0)
        close(fd_); /* releases the flock */
}

int write_file_atomic(const std::string &path, const std::string &data)
{
    // The temporary file sits beside the target, since rename cannot cross file systems, and the
    // pid keeps processes from sharing one.
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    FILE *f = fopen(tmp.c_str(), "wb");
    if (f == nullptr)
        return -1;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // reports errors from flushing.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        // unlink may overwrite errno, and the caller needs the original cause.
        int e = errno;
        unlink(tmp.c_str());
        errno = e;
        return -1;
    }
    return 0;
}

std::string state_get(const std::string &key, const std::string &fallback)
{
    if (sim_dir().empty())
        return fallback;
    std::lock_guard<std::mutex> lock(g_mutex);
    reload_if_changed();
    auto it = g_cache.find(key);
    return it == g_cache.end() ? fallback : it->second;
}

unsigned long state_generation()
{
    if (sim_dir().empty())
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    reload_if_changed();
    return g_generation;
}

long long state_get_int(const std::string &key, long long fallback)
{
    std::string v = state_get(key, "");
    if (v.empty())
        return fallback;
    char *end = nullptr;
    // Base 0 takes the radix from the prefix: "0x10" gives 16 and "010" gives 8. Trailing text, as
    // in "12ab", gives the fallback.
    long long n = strtoll(v.c_str(), &end, 0);
    return (*end == '\0') ? n : fallback;
}

// The caller holds a dir_lock_t across the call, so no other process using the lock writes between
// the reload and the rename. All settings land in one file replacement.
int state_set_locked(std::initializer_list<std::pair<std::string, std::string>> settings)
{
    if (sim_dir().empty()) {
        errno = ENOENT;
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    /* Another process may have written since: its rename gave the file a
     * new inode, which the comparison with the copy's sees. */
    reload_if_changed();
    for (const auto &[key, value] : settings)
        g_cache[key] = value;
    std::ostringstream out;
    for (const auto &[k, v] : g_cache)
        out << k << ' ' << v << '\n';
    const std::string path = state_path();
    int rc = write_file_atomic(path, out.str());
    /* Under the directory's lock the file is still the one just written:
     * the cache is its copy, and the next reader need not read it back. */
    struct stat st {};
    if (rc == 0 && stat(path.c_str(), &st) == 0) {
        ++g_generation;
        g_seen = st;
        g_loaded = true;
    } else {
        // The cache may now hold values the file lacks; clearing the flag makes the next access
        // read the file again.
        g_loaded = false;
    }
    return rc;
}

int state_set_locked(const std::string &key, const std::string &value)
{
    return state_set_locked({{key, value}});
}

// Not to be called while holding a dir_lock_t: the second one opens its own descriptor, and its
// flock would wait for the first.
int state_set(const std::string &key, const std::string &value)
{
    dir_lock_t lock;
    return state_set_locked(key, value);
}

int state_set_int(const std::string &key, long long value)
{
    return state_set(key, std::to_string(value));
}

void state_forget()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    {
        // Same order as in reload_if_changed(), which reaches g_dir_mutex through sim_dir() with
        // g_mutex held; the reverse could deadlock.
        std::lock_guard<std::mutex> dir_lock(g_dir_mutex);
        g_dir_known = false;
        g_dir.clear();
    }
    g_cache.clear();
    g_loaded = false;
}

} // namespace pqsim
