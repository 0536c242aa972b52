/*
 * Counts the pthread mutex locks taken on each thread by defining pthread_mutex_lock in the test
 * binary. Each call adds to a thread-local count and then forwards to the next definition of the
 * symbol, which dlsym finds on first use.
 */
#include "LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>

namespace
{
// Each thread has its own count, so locks taken on other threads never show up in a LockScope on
// this one.
thread_local long lockCount = 0;

using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr; // resolved without a guarded static, which could lock
} // namespace

long tvtest::locksOnThisThread() noexcept
{
    return lockCount;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction> (::dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    // The count goes up before forwarding, so a lock that blocks or fails is still counted.
    ++lockCount;
    return realLock (mutex);
}
