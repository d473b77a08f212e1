// A test build of the WebAssembly module whose allocations fail on request:
// the global operator new is replaced by one that fails at a chosen
// allocation, and, when asked, at every one after it, as when the heap is
// truly exhausted. tests/wasm/out_of_memory_test.js tries every allocation of
// a run in turn, through ravlin.assemble and through the engine directly.
//
// libc++ keeps only 10 bytes in a short string on wasm32 (libstdc++ keeps 15
// on 64-bit hosts), so a message the native build writes without an
// allocation may need one here, after memory has run out.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "ravlin.h"

namespace {

struct Injector {
    long countdown = -1;  // allocations to let through before the failure; -1: none fails
    bool keep_failing = false;
    bool failing = false;
    long allocations = 0;
};
Injector injector;

bool allocation_fails() {
    ++injector.allocations;
    if (injector.failing) return true;
    if (injector.countdown < 0) return false;
    if (injector.countdown-- != 0) return false;
    injector.failing = injector.keep_failing;
    return true;
}

void* allocate(std::size_t size) {
    if (allocation_fails()) throw std::bad_alloc();
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (allocation_fails()) throw std::bad_alloc();
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, align, size != 0 ? size : 1) == 0) return block;
    throw std::bad_alloc();
}

// From the next allocation on, `allowed` allocations go through and the one
// after fails; with keep_failing, so does every one after that.
void fail_after(double allowed, bool keep_failing) {
    injector = Injector{};
    injector.countdown = static_cast<long>(allowed);
    injector.keep_failing = keep_failing;
}

// No allocation fails; returns how many there were since the last call.
double stop_failing() {
    long seen = injector.allocations;
    injector = Injector{};
    return static_cast<double>(seen);
}

// The source of engine_run, set before any allocation is made to fail.
std::string engine_source;

void set_engine_source(const std::string& source) { engine_source = source; }

// ravlin::assemble itself, which must never throw: whether an exception
// escaped it, and if not its status and messages.
emscripten::val engine_run(bool quiet, bool report) {
    ravlin::Options options;
    options.quiet = quiet;
    options.report = report;
    options.full_listing = true;
    options.symbol_listing = true;
    emscripten::val outcome = emscripten::val::object();
    try {
        ravlin::Assembly assembly = ravlin::assemble(engine_source, options);
        outcome.set("escaped", false);
        outcome.set("status", assembly.status);
        outcome.set("messages", emscripten::val::global("Uint8Array")
                                    .new_(emscripten::typed_memory_view(
                                        assembly.messages.size(), reinterpret_cast<const uint8_t*>(
                                                                      assembly.messages.data()))));
    } catch (...) {
        outcome.set("escaped", true);
    }
    return outcome;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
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
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

EMSCRIPTEN_BINDINGS(allocation_sweep) {
    emscripten::function("failAfter", &fail_after);
    emscripten::function("stopFailing", &stop_failing);
    emscripten::function("setEngineSource", &set_engine_source);
    emscripten::function("engineRun", &engine_run);
}
