#pragma once

// Counts pthread mutex locks taken by the calling thread. LockCounter.cpp interposes
// pthread_mutex_lock in the test binary and forwards to the C library.
namespace tvtest
{
long locksOnThisThread() noexcept;

class LockScope
{
public:
    LockScope() noexcept : start (locksOnThisThread()) {}
    long count() const noexcept { return locksOnThisThread() - start; }

private:
    long start;
};
} // namespace tvtest
