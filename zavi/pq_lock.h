/* The daemon's locks and the one naming rule for them.
 *
 * zavi_status.sem, the daemon lock, guards the measurement state (capability,
 * trigger and event registries, ring buffers, settings); poll_conn.sem guards
 * the connection table and the send buffers; tn_status.tn_sem, the transient
 * board's state, is always taken after the daemon lock. Only the main thread
 * ever holds both of the first two.
 *
 * Naming rule: a function takes the locks it needs itself, unless its name
 * ends in _unlocked, which says its caller already holds the lock it would
 * take; a take_lock argument says the same per call (set: the function takes
 * it). Other functions say in their header comment which lock their caller
 * holds ("Callers hold the daemon lock").
 *
 * A lock is taken through pq_lock_guard, which lets it go at the end of the
 * scope on every way out. Where a holder must let it go for a while (a
 * wait, a pause between passes, another lock to be taken first), a
 * pq_lock_release in an inner scope lets it go and takes it again at that
 * scope's end; the order of taking (the daemon lock before tn_sem) holds
 * there as anywhere. */
#ifndef PQ_LOCK_H
#define PQ_LOCK_H

#include <semaphore.h>

class pq_lock_guard {
public:
    explicit pq_lock_guard(sem_t *sem) : sem_(sem) { sem_wait(sem_); }
    ~pq_lock_guard() { sem_post(sem_); }
    pq_lock_guard(const pq_lock_guard &) = delete;
    pq_lock_guard &operator=(const pq_lock_guard &) = delete;

private:
    friend class pq_lock_release;
    sem_t *sem_;
};

/* Lets a guard's lock go for the rest of the scope and takes it again at
 * its end. */
class pq_lock_release {
public:
    explicit pq_lock_release(pq_lock_guard &held) : sem_(held.sem_) { sem_post(sem_); }
    /* A lock the caller took further up. */
    explicit pq_lock_release(sem_t *held) : sem_(held) { sem_post(sem_); }
    ~pq_lock_release() { sem_wait(sem_); }
    pq_lock_release(const pq_lock_release &) = delete;
    pq_lock_release &operator=(const pq_lock_release &) = delete;

private:
    sem_t *sem_;
};

#endif
