#pragma once

#include <cstddef>

// Watches the COM task allocator, through which oleaut32 allocates and frees
// BSTRs (with OANOCACHE set, which turns off its cache of freed strings).
// Installed for the rest of the process at the first use.
class AllocationSpy {
public:
    static AllocationSpy& instance();

    // Forgets what it saw and watches from now on.
    virtual void start() = 0;
    // Allocations made since start().
    virtual std::size_t allocations() const = 0;
    // Of those, the ones not freed yet.
    virtual std::size_t outstanding() const = 0;

protected:
    ~AllocationSpy() = default;
};
