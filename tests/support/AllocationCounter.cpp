/*
 * Replaces the global operator new and delete for the whole test binary. Each new form bumps a
 * per-thread counter and then takes memory from malloc or posix_memalign, and each delete form
 * hands it back with free. allocationsOnThisThread reads that counter, so a caller can compare
 * readings taken before and after a piece of code. Deletes are not counted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Each thread starts at zero and sees only its own allocations.
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    // The count rises even when the allocation then fails.
    ++allocations;
    // malloc(0) may return null, which would throw bad_alloc, so zero-size requests ask for one
    // byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    ++allocations;
    auto alignment = static_cast<std::size_t> (align);
    // posix_memalign needs a power-of-two multiple of sizeof(void*), so an alignment of 4 on a
    // 64-bit build becomes 8.
    if (alignment < sizeof (void*))
        alignment = sizeof (void*);
    void* p = nullptr;
    if (posix_memalign (&p, alignment, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

long tvtest::allocationsOnThisThread() noexcept { return allocations; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc into a null result.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// free releases memory from both malloc and posix_memalign, so every delete form uses it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
