// Running out of memory at any allocation of a run is one fatal condition: the
// run ends with status 255 and one message ("Out of memory", or "Symbol table
// overflow" when the table could not grow), never with an abort. Memory runs out
// here by a failure injected into the global operator new: either at one
// allocation, or at one and every allocation after it, as when memory is truly
// exhausted. Every allocation of a whole run is tried in turn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "driver/assembler.h"
#include "output/formatter.h"

namespace {

// The injector's state is global, as operator new is.
struct Injector {
    long countdown = -1;        // allocations to let through before the failure; -1: none fails
    bool keep_failing = false;  // after the first failure, fail every allocation
    bool failing = false;
    long allocations = 0;  // allocations seen while counting
    bool counting = false;
};
Injector injector;

bool allocation_fails() {
    if (injector.counting) ++injector.allocations;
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
    void* block = nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    if (posix_memalign(&block, align, size != 0 ? size : 1) == 0) return block;
    throw std::bad_alloc();
}

// Arms the injector for one call of `work`: the allocation after `allowed` others
// fails (and, when keep_failing, every one after it); -1 lets all through. The
// allocations made in `work` are counted.
template <typename Work>
void with_failure_after(long allowed, bool keep_failing, Work work) {
    injector.countdown = allowed;
    injector.keep_failing = keep_failing;
    injector.failing = false;
    injector.allocations = 0;
    injector.counting = true;
    work();
    injector.counting = false;
    injector.countdown = -1;
    injector.failing = false;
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
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The formatter: an allocation failing while it appends leaves the destination
// holding a prefix of the text, and the failure reaches the caller.

TEST(AllocationFailure, FormatterPassesTheFailureOnAndKeepsAPrefix) {
    const std::string long_text(700, 'x');
    struct Case {
        const char* what;
        std::string format;
        std::vector<MessageArg> args;
    };
    const std::vector<Case> cases = {
        {"padding of 300 blanks", "%-300s|", {MessageArg("")}},
        {"a listing line with a long text",
         "%04x  %02x %02x %c%5u  %s\n",
         {MessageArg(uint16_t{0x1234}), MessageArg(uint16_t{0x3E}), MessageArg(uint16_t{1}),
          MessageArg(uint16_t{'+'}), MessageArg(uint16_t{12}),
          MessageArg(std::string_view(long_text))}},
        {"plain text of 600 characters", std::string(600, '-'), {}},
        {"many short pieces",
         std::string(100, 'a') + "%02x%02x%02x%02x" + std::string(200, 'b') + "%5u",
         {MessageArg(uint16_t{1}), MessageArg(uint16_t{2}), MessageArg(uint16_t{3}),
          MessageArg(uint16_t{4}), MessageArg(uint16_t{5})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected;
        format_message(expected, c.format, MessageArgs(c.args.data(), c.args.size()));
        for (bool keep_failing : {false, true}) {
            for (long allowed = 0;; ++allowed) {
                std::string destination;
                bool threw = false;
                with_failure_after(allowed, keep_failing, [&] {
                    try {
                        format_message(destination, c.format,
                                       MessageArgs(c.args.data(), c.args.size()));
                    } catch (const std::bad_alloc&) {
                        threw = true;
                    }
                });
                ASSERT_EQ(expected.compare(0, destination.size(), destination), 0)
                    << "after " << allowed << " allocations: not a prefix";
                if (!threw) {
                    EXPECT_EQ(destination, expected);
                    break;
                }
                ASSERT_LT(allowed, 100) << "the formatter never finishes";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Whole runs.

// A little of everything that allocates: the source, folded and long names,
// strings, a title, a statement longer than the code buffer's first slots, a
// line longer than the formatter's buffer, listing, symbol table and object file.
std::string sample_source() {
    std::string source =
        "* Allocation failures\n"
        "start:\tLD\tHL,message\n"
        "\tTITLE\t'ALLOCATION FAILURES'\n"
        "loop:\tDJNZ\tloop\n"
        "message\tFCC\t/Hello, world/\n"
        "\tDB\t'a string of some length, copied as a token',0\n"
        "\tDW\t1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"
        "A_NAME_OF_MORE_THAN_TWENTY_FOUR_CHARACTERS\tEQU\t1234H\n"
        "\tDW\tA_NAME_OF_MORE_THAN_TWENTY_FOUR_CHARACTERS ; ";
    source += std::string(300, '=');
    source +=
        "\n"
        "\tJP\tnowhere\n"
        "\tEND\tstart\n";
    return source;
}

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ravlin-allocation-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "prog.asm", std::ios::binary) << sample_source();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    struct Result {
        int status = 0;
        std::string err;
    };

    // Runs the assembler in this process, standard error going to a file.
    Result run(const std::vector<std::string>& words, long allowed, bool keep_failing) {
        const fs::path err_path = dir / "stderr.txt";
        std::fflush(stderr);
        int saved = ::dup(2);
        int file = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, 2);
        ::close(file);
        std::vector<std::string_view> args(words.begin(), words.end());
        auto state = std::make_unique<AssemblyState>();
        Result result;
        with_failure_after(allowed, keep_failing,
                           [&] { result.status = run_assembler(*state, args); });
        state.reset();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::ifstream in(err_path, std::ios::binary);
        result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }

    fs::path dir;
};

TEST_F(WholeRun, EveryAllocationThatFailsEndsTheRunWithOneMessage) {
    // The messages that may come before the one fatal message: the passes begun,
    // and the error total once both are done.
    const std::regex one_fatal_message(
        "(Pass 1\\.\\.\\. (Pass 2\\.\\.\\. ([0-9]+ error\\(s\\)\\.\\n)?)?)?"
        "(Out of memory\\n|Symbol table overflow)");
    const std::string source = (dir / "prog.asm").string();
    const std::vector<std::vector<std::string>> command_lines = {
        {source, "-f", "-s"},
        {source, "-c", "-i", "-f", "-s", "p=10", "w=100"},
    };
    for (const auto& words : command_lines) {
        SCOPED_TRACE(words[1]);
        Result normal = run(words, -1, false);
        const long total = injector.allocations;
        ASSERT_EQ(normal.status, 1) << normal.err;
        ASSERT_EQ(normal.err, "Pass 1... Pass 2... 1 error(s).\n");
        ASSERT_GT(total, 10);
        for (bool keep_failing : {false, true}) {
            unsigned overflows = 0;
            for (long allowed = 0; allowed < total; ++allowed) {
                Result r = run(words, allowed, keep_failing);
                SCOPED_TRACE((keep_failing ? "every allocation from the one after "
                                           : "the allocation after ") +
                             std::to_string(allowed) + " fails");
                EXPECT_EQ(r.status, 255);
                EXPECT_TRUE(std::regex_match(r.err, one_fatal_message)) << r.err;
                if (r.err.find("Symbol table overflow") != std::string::npos) ++overflows;
            }
            EXPECT_GT(overflows, 0u) << "no failure fell in the symbol table";
        }
    }
}

}  // namespace
