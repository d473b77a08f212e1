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
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "driver/assembler.h"
#include "output/formatter.h"
#include "ravlin.h"
#include "source/line_reader.h"
#include "support/failing_allocator.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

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
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a message naming a long file",
         "Unable to access: '%s'\n",
         {MessageArg(std::string_view(long_text))},
         "Unable to access: '" + long_text + "'\n"},
        {"a long text between numbers",
         "%u  %u %u %s%u\n",
         {MessageArg(uint16_t{4660}), MessageArg(uint16_t{62}), MessageArg(uint16_t{1}),
          MessageArg(std::string_view(long_text)), MessageArg(uint16_t{12})},
         "4660  62 1 " + long_text + "12\n"},
        {"plain text of 600 characters", std::string(600, '-'), {}, std::string(600, '-')},
        {"many short pieces",
         std::string(100, 'a') + "%u%u%u%u" + std::string(200, 'b') + "%u",
         {MessageArg(uint16_t{1}), MessageArg(uint16_t{2}), MessageArg(uint16_t{3}),
          MessageArg(uint16_t{4}), MessageArg(uint16_t{5})},
         std::string(100, 'a') + "1234" + std::string(200, 'b') + "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& expected = c.expected;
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
// The symbol table: an addition that runs out of memory, wherever it does (a
// block of entries, a node of a split), leaves the table as it was, and it goes
// on growing once memory is there again.

// Names that stand in the loaded source, so that the table takes no copies of
// them, shuffled so that leaves split in the middle as well as at their ends.
struct TableNames {
    std::string source;
    std::vector<std::string_view> names;
    std::vector<std::string_view> sorted;
    explicit TableNames(unsigned seed) {
        for (int i = 0; i < 5000; ++i) source += "N" + std::to_string(100000 + i * 7) + " ";
        for (size_t at = 0; at < source.size(); at += 8) {
            names.push_back(std::string_view(source).substr(at, 7));
        }
        sorted = names;
        std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    }
    // Adds names from the one at from on; the one whose addition failed, or the count.
    size_t add_from(AssemblyState& state, size_t from) const {
        for (size_t i = from; i < names.size(); ++i) {
            if (find_or_add_symbol(state, names[i]) == nullptr) return i;
        }
        return names.size();
    }
};

std::vector<std::string_view> listed_names(const AssemblyState& state) {
    std::vector<std::string_view> in_order;
    visit_in_name_order(state.symbols,
                        [&](const SymbolRecord& record) { in_order.push_back(record.name()); });
    return in_order;
}

// The first count names in order, as the table should list them.
std::vector<std::string_view> first_names_sorted(const TableNames& table_names, size_t count) {
    std::vector<std::string_view> added(table_names.names.begin(),
                                        table_names.names.begin() + static_cast<long>(count));
    std::sort(added.begin(), added.end());
    return added;
}

void expect_every_name_found(AssemblyState& state, const TableNames& table_names) {
    ASSERT_EQ(listed_names(state), table_names.sorted);
    for (std::string_view name : table_names.names) {
        ASSERT_NE(find_symbol(state, name), nullptr) << name;
    }
}

TEST(AllocationFailure, EveryAllocationOfASymbolTableThatFailsLeavesItAsItWas) {
    for (unsigned seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TableNames table_names(seed);
        long total = 0;
        {
            auto state = std::make_unique<AssemblyState>();
            load_source(*state, table_names.source);
            with_failure_after(-1, false, [&] { table_names.add_from(*state, 0); });
            total = allocation_injector().allocations;
        }
        ASSERT_GT(total, 5);
        for (long allowed = 0; allowed < total; ++allowed) {
            SCOPED_TRACE("the allocation after " + std::to_string(allowed) + " fails");
            auto state = std::make_unique<AssemblyState>();
            load_source(*state, table_names.source);
            size_t failed_at = table_names.names.size();
            with_failure_after(allowed, true, [&] { failed_at = table_names.add_from(*state, 0); });
            ASSERT_LT(failed_at, table_names.names.size());
            EXPECT_TRUE(state->symbols.overflowed);
            ASSERT_EQ(state->symbols.entry_count, failed_at);
            ASSERT_EQ(listed_names(*state), first_names_sorted(table_names, failed_at));
            EXPECT_EQ(find_symbol(*state, table_names.names[failed_at]), nullptr);

            state->symbols.overflowed = false;
            ASSERT_EQ(table_names.add_from(*state, failed_at), table_names.names.size());
            expect_every_name_found(*state, table_names);
        }
    }
}

// The arena's blocks seldom run out at a split, so each split is made to need
// a new block here, and that block fails: leaves, branches and the root.
TEST(AllocationFailure, ASplitThatFindsNoMemoryLeavesTheSymbolTableAsItWas) {
    for (unsigned seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TableNames table_names(seed);
        auto owned = std::make_unique<AssemblyState>();
        AssemblyState& state = *owned;
        load_source(state, table_names.source);
        unsigned splits = 0;
        unsigned root_splits = 0;
        for (size_t i = 0; i < table_names.names.size(); ++i) {
            std::string_view name = table_names.names[i];
            SymbolTable& table = state.symbols;
            TreePlace place;
            if (table.height != 0) search_tree(table, make_symbol_key(name), place);
            bool split = table.height != 0 && place.leaf->count == SymbolLeaf::CAPACITY &&
                         table.entry_count % SymbolTable::ENTRIES_PER_BLOCK != 0;
            unsigned height = table.height;
            if (split) {
                ++splits;
                table.arena.left = 0;  // the split's first node needs a new block
                SymbolEntry* entry = nullptr;
                with_failure_after(0, true, [&] { entry = find_or_add_symbol(state, name); });
                ASSERT_EQ(entry, nullptr) << name;
                ASSERT_TRUE(table.overflowed);
                ASSERT_EQ(table.entry_count, i);
                ASSERT_EQ(table.height, height);
                ASSERT_EQ(listed_names(state), first_names_sorted(table_names, i)) << name;
                table.overflowed = false;
            }
            ASSERT_NE(find_or_add_symbol(state, name), nullptr) << name;
            if (split && table.height > height) ++root_splits;
        }
        expect_every_name_found(state, table_names);
        EXPECT_GT(splits, 100u);
        EXPECT_GE(root_splits, 2u) << "the root split, as a leaf and as a branch";
    }
}

// ---------------------------------------------------------------------------
// Whole runs.

// A little of everything that allocates: the source, folded and long names,
// strings, a title, a statement longer than the code buffer's first bytes, a
// listed line of more than 300 bytes, listing, symbol table and object file.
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

// Standard error is a file of bytes here, as ravlin's main makes it: on
// Windows a file opened in text mode would put a CR before every LF.
#ifdef _WIN32
constexpr int OPEN_AS_BYTES = O_BINARY;
#else
constexpr int OPEN_AS_BYTES = 0;
#endif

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
        int file =
            ::open(err_path.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | OPEN_AS_BYTES, 0644);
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

// One fatal message, after the messages that may come before it: the passes
// begun, and the error total once both are done.
bool is_one_fatal_message(std::string_view err) {
    constexpr std::string_view PASSES = "Pass 1... Pass 2... ";
    constexpr std::string_view TOTAL_END = " error(s).\n";
    for (std::string_view fatal : {"Out of memory\n", "Symbol table overflow"}) {
        if (!err.ends_with(fatal)) continue;
        std::string_view before = err.substr(0, err.size() - fatal.size());
        if (before.empty() || before == "Pass 1... " || before == PASSES) return true;
        if (!before.starts_with(PASSES) || !before.ends_with(TOTAL_END)) continue;
        std::string_view count =
            before.substr(PASSES.size(), before.size() - PASSES.size() - TOTAL_END.size());
        if (!count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(WholeRun, EveryAllocationThatFailsEndsTheRunWithOneMessage) {
    const std::string source = (dir / "prog.asm").string();
    const std::vector<std::vector<std::string>> command_lines = {
        {source, "-f", "-s"},
        {source, "-c", "-i", "-f", "-s", "p=10", "w=100"},
    };
    for (const auto& words : command_lines) {
        SCOPED_TRACE(words[1]);
        Result normal = run(words, -1, false);
        const long total = allocation_injector().allocations;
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
                EXPECT_TRUE(is_one_fatal_message(r.err)) << r.err;
                if (r.err.find("Symbol table overflow") != std::string::npos) ++overflows;
            }
            EXPECT_GT(overflows, 0u) << "no failure fell in the symbol table";
        }
    }
}

// The embedded engine, as an editor calls it over and over: every allocation
// of a call, the state record's own included, may fail, and the call still
// returns, with status 255, the one message and no report.
TEST(AllocationFailure, EveryAllocationOfAnEmbeddedRunThatFailsIsOutOfMemory) {
    const std::string source = sample_source();
    for (bool report : {false, true}) {
        SCOPED_TRACE(report ? "with the report" : "without the report");
        ravlin::Options options;
        options.full_listing = true;
        options.symbol_listing = true;
        options.quiet = true;
        options.report = report;
        ravlin::Assembly normal;
        with_failure_after(-1, false, [&] { normal = ravlin::assemble(source, options); });
        const long total = allocation_injector().allocations;
        ASSERT_EQ(normal.status, 1) << normal.messages;
        ASSERT_GT(total, 10);
        for (bool keep_failing : {false, true}) {
            for (long allowed = 0; allowed < total; ++allowed) {
                SCOPED_TRACE((keep_failing ? "every allocation from the one after "
                                           : "the allocation after ") +
                             std::to_string(allowed) + " fails");
                ravlin::Assembly r;
                bool escaped = false;
                with_failure_after(allowed, keep_failing, [&] {
                    try {
                        r = ravlin::assemble(source, options);
                    } catch (const std::bad_alloc&) {
                        escaped = true;
                    }
                });
                ASSERT_FALSE(escaped) << "std::bad_alloc escaped from ravlin::assemble";
                if (r.status != 255) {
                    // A buffer asked for without an exception (the report's
                    // sort takes one where it can), and done without: the run
                    // is the one without the failure.
                    EXPECT_EQ(r.status, normal.status);
                    EXPECT_EQ(r.listing, normal.listing);
                    EXPECT_EQ(r.object, normal.object);
                    EXPECT_EQ(r.report.symbols.size(), normal.report.symbols.size());
                    continue;
                }
                EXPECT_TRUE(r.messages == "Out of memory\n" ||
                            r.messages == "Symbol table overflow")
                    << r.messages;
                EXPECT_TRUE(r.report.statements.empty() && r.report.errors.empty() &&
                            r.report.symbols.empty());
            }
        }
    }
}

}  // namespace
