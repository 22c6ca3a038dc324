/* The simulator's directory and the state that several processes must see as
 * one recorder ("state": one "key value" line per setting, replaced whole
 * under the directory's lock). Readers keep a copy and reload it only when
 * the file changed, so asking for a value per raw read costs one stat. */
#ifndef SIM_STATE_H
#define SIM_STATE_H

#include <initializer_list>
#include <string>
#include <utility>

namespace pqsim {

/* The simulator's directory, created on first use; "" if it cannot be. A
 * copy: a reset may forget the name while another thread still uses it. */
std::string sim_dir();

/* Holds the directory's lock file (flock) for the scope. */
class dir_lock_t {
public:
    dir_lock_t();
    ~dir_lock_t();
    dir_lock_t(const dir_lock_t &) = delete;
    dir_lock_t &operator=(const dir_lock_t &) = delete;

private:
    int fd_;
};

std::string state_get(const std::string &key, const std::string &fallback);
long long state_get_int(const std::string &key, long long fallback);
/* 0, or -1 when the file cannot be written (errno set). */
int state_set(const std::string &key, const std::string &value);
int state_set_int(const std::string &key, long long value);
/* Same, for callers already holding dir_lock_t. */
int state_set_locked(const std::string &key, const std::string &value);
/* Several keys in one rewrite of the file, for callers holding dir_lock_t. */
int state_set_locked(std::initializer_list<std::pair<std::string, std::string>> settings);

/* Writes a whole file atomically (temporary file, then rename). */
int write_file_atomic(const std::string &path, const std::string &data);

/* A number that changes whenever another process (or this one) has
 * rewritten the state file; one stat per call. */
unsigned long state_generation();

/* Forget cached copies (tests switch directories between cases). */
void state_forget();

} // namespace pqsim

#endif
