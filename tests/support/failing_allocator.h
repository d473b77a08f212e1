// Memory that runs out on demand: a test executable that links
// failing_allocator.cpp has the global operator new replaced by one that fails
// the allocation after a given number of others, either that one alone or that
// one and every one after it, as when memory is truly exhausted.
#pragma once

struct AllocationInjector {
    long countdown = -1;        // allocations to let through before the failure; -1: none fails
    bool keep_failing = false;  // after the first failure, fail every allocation
    bool failing = false;
    bool failed = false;   // an allocation has failed while counting
    long allocations = 0;  // allocations seen while counting
    bool counting = false;
    // Asked, with counting off, before an allocation is failed: true lets it
    // through (counted in spared), for an allocation no caller could answer.
    bool (*spare)() = nullptr;
    long spared = 0;
};

// The one injector of the process, as operator new is one.
AllocationInjector& allocation_injector();

// Arms the injector for one call of `work`: the allocation after `allowed`
// others fails (and, when keep_failing, every one after it); -1 lets all
// through. The allocations made in `work` are counted.
template <typename Work>
void with_failure_after(long allowed, bool keep_failing, Work work) {
    AllocationInjector& injector = allocation_injector();
    bool (*const spare)() = injector.spare;
    injector = AllocationInjector{};
    injector.countdown = allowed;
    injector.keep_failing = keep_failing;
    injector.spare = spare;
    injector.counting = true;
    work();
    injector.counting = false;
}
