#pragma once

// Counts heap allocations made by the calling thread. The test binary that links
// AllocationCounter.cpp replaces the global operator new and delete.
namespace tvtest
{
// Allocations made by this thread since it started.
long allocationsOnThisThread() noexcept;

// Counts the allocations made by this thread while the scope is alive.
class AllocationScope
{
public:
    AllocationScope() noexcept : start (allocationsOnThisThread()) {}
    long count() const noexcept { return allocationsOnThisThread() - start; }

private:
    long start;
};
} // namespace tvtest
