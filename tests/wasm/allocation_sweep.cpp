// A test build of the WebAssembly module whose allocations fail on request:
// the global operator new is replaced (tests/support/failing_allocator.cpp)
// by one that fails at a chosen allocation, and, when asked, at every one
// after it, as when the heap is truly exhausted. tests/wasm/out_of_memory_test.js tries every
// allocation of a run in turn, through ravlin.assemble and through the engine directly.
//
// libc++ keeps only 10 bytes in a short string on wasm32 (libstdc++ keeps 15
// on 64-bit hosts), so a message the native build writes without an
// allocation may need one here, after memory has run out.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>

#include "ravlin.h"
#include "support/failing_allocator.h"

namespace {

// From the next allocation on, `allowed` allocations go through and the one
// after fails; with keep_failing, so does every one after that.
void fail_after(double allowed, bool keep_failing) {
    AllocationInjector& injector = allocation_injector();
    injector = AllocationInjector{};
    injector.countdown = static_cast<long>(allowed);
    injector.keep_failing = keep_failing;
    injector.counting = true;
}

// No allocation fails from now on, and they are counted; returns how many
// there were since the last call.
double stop_failing() {
    AllocationInjector& injector = allocation_injector();
    long seen = injector.allocations;
    injector = AllocationInjector{};
    injector.counting = true;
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

EMSCRIPTEN_BINDINGS(allocation_sweep) {
    emscripten::function("failAfter", &fail_after);
    emscripten::function("stopFailing", &stop_failing);
    emscripten::function("setEngineSource", &set_engine_source);
    emscripten::function("engineRun", &engine_run);
}
