/*
 * Replaces the global allocation functions of the program it is linked into, so that a chosen
 * allocation throws std::bad_alloc although memory remains. The forms of operator new defined here
 * go through allocate or allocate_aligned, which first ask allocation_fails for a verdict and then
 * turn to the C library. That verdict rests on the one shared injector, which has to be armed
 * before the code under test runs; while counting is off, requests are served normally.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// Its initializers are all constants, so it is ready before any dynamic initializer of the program
// can call operator new.
AllocationInjector injector;

// With countdown 2, two calls pass (2 to 1, 1 to 0) and the third finds 0 and goes on to fail.
// That leaves -1, so later calls pass unless failing is set.
bool allocation_fails() {
    if (!injector.counting) return false;
    ++injector.allocations;
    if (!injector.failing) {
        if (injector.countdown < 0) return false;
        if (injector.countdown-- != 0) return false;
    }
    if (injector.spare != nullptr) {
        // The look may allocate itself, which must neither count nor fail.
        injector.counting = false;
        const bool spared = injector.spare();
        injector.counting = true;
        // The countdown is already used up here, so a spared allocation is not replaced by the
        // next one: unless failing was set earlier, nothing fails in this run.
        if (spared) {
            ++injector.spared;
            return false;
        }
    }
    // Once set, this bypasses the countdown, but spare is still asked each time.
    injector.failing = injector.keep_failing;
    injector.failed = true;
    return true;
}

void* allocate(std::size_t size) {
    if (allocation_fails()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory; operator new must return a
    // non-null pointer even for size 0.
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (allocation_fails()) throw std::bad_alloc();
    void* block = nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments that are not a multiple of the pointer size.
    if (align < sizeof(void*)) align = sizeof(void*);
#ifdef _WIN32
    block = _aligned_malloc(size != 0 ? size : 1, align);
    if (block != nullptr) return block;
#else
    if (posix_memalign(&block, align, size != 0 ? size : 1) == 0) return block;
#endif
    throw std::bad_alloc();
}

// Windows' C library frees an aligned block with a call of its own.
void free_aligned(void* block) {
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}

}  // namespace

AllocationInjector& allocation_injector() { return injector; }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
// The nothrow forms count and fail like the others, but report it as null, since an exception
// leaving a noexcept function would end the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// Aligned blocks need the release that matches allocate_aligned, so these forms must not call
// std::free directly.
void operator delete(void* block, std::align_val_t) noexcept { free_aligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free_aligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { free_aligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { free_aligned(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
