// The symbol table: byte-order names, case folding, the flags by which the two
// passes agree, and the overflow that ends a run.
#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "core/short_paths.h"
#include "driver/engine.h"
#include "driver/statement.h"
#include "output/listing.h"
#include "source/line_reader.h"
#include "test_support.h"

namespace {

// The name the table stored for an entry: the key it is kept under.
std::string_view stored_name_of(const AssemblyState& state, const SymbolEntry* entry) {
    // Entries are matched by address, not by contents, so two entries with the same flags and
    // value are still told apart. The pointer has to come from this same state, and the scan takes
    // time in proportion to the entry count.
    for (uint32_t number = 0; number < state.symbols.entry_count; ++number) {
        const SymbolRecord& record = numbered_entry(state.symbols, number);
        if (&record.entry == entry) return record.name();
    }
    // ADD_FAILURE records the failure without leaving the function, which a helper that returns a
    // value needs. The empty view that follows then differs from the non-empty name a caller
    // compares it with.
    ADD_FAILURE() << "the entry is not in the table";
    return {};
}

// The names in the order the symbol listing writes them.
std::vector<std::string> listed_names(AssemblyState& state) {
    // The walk writes into the listing buffer, so whatever stood there has to go first; older text
    // would otherwise be read back as names.
    state.listing.listing_file.buffer.clear();
    state.listing.symbol_column = 0;
    walk_symbols(state);
    std::istringstream in(state.listing.listing_file.buffer);
    std::vector<std::string> names;
    std::string word;
    // Extraction splits at white space, so this works for names without blanks. Words that begin
    // with '-' are dropped as not being names, which means a test name must not begin with that
    // character.
    while (in >> word) {
        if (word[0] != '-') names.push_back(word);
    }
    return names;
}

// A plain search adds nothing: the first one, on an empty table, gives null, and the entry appears
// with the call that may add. After it, LOO and LOOPS both miss, so neither a prefix nor an
// extension of a stored name passes for it.
TEST(SymbolTable, ANewEntryHasFlagsZeroValueZeroAndItsName) {
    AssemblyState state;
    EXPECT_EQ(find_symbol(state, "LOOP"), nullptr);
    SymbolEntry* entry = find_or_add_symbol(state, "LOOP");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_EQ(entry->value, 0u);
    EXPECT_EQ(stored_name_of(state, entry), "LOOP");
    EXPECT_EQ(find_symbol(state, "LOOP"), entry);
    EXPECT_EQ(find_or_add_symbol(state, "LOOP"), entry) << "a second lookup adds nothing";
    EXPECT_EQ(find_symbol(state, "LOO"), nullptr);
    EXPECT_EQ(find_symbol(state, "LOOPS"), nullptr);
    EXPECT_FALSE(state.symbols.overflowed);
}

// Callers hold on to entry pointers, so growth must not move an entry. The loop makes M0 to M999
// without leading zeros; M500 is not M0500, so all 1000 names are new and the first entry is met
// again only by the search after them.
TEST(SymbolTable, EntriesStayPutWhileTheTableGrows) {
    AssemblyState state;
    SymbolEntry* first = find_or_add_symbol(state, "M0500");
    first->value = 0x1234;
    for (int i = 0; i < 1000; ++i) find_or_add_symbol(state, "M" + std::to_string(i));
    EXPECT_EQ(find_symbol(state, "M0500"), first);
    EXPECT_EQ(first->value, 0x1234u);
    EXPECT_EQ(stored_name_of(state, first), "M0500");
}

// Names as long as the table's storage blocks or longer, among many short
// ones: every name is kept whole and every entry where it was.
TEST(SymbolTable, NamesOfAnyLengthAreKeptWhole) {
    auto owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    std::vector<std::pair<std::string, SymbolEntry*>> added;
    uint16_t value = 0;
    for (size_t size : {1, 7, 8, 9, 4095, 4096, 4097, 65535, 65536, 70000, 200000, 16}) {
        for (int i = 0; i < 300; ++i) {
            // The running size gives each short name a number of its own: S0 to S299 in the first
            // group, then S301 on, because the long name took place 300.
            std::string name = "S" + std::to_string(added.size());
            added.emplace_back(name, find_or_add_symbol(state, name));
        }
        // A long name is a row of N with a Z at its end: size 7 gives NNNNNNZ and size 1 just Z.
        // The longer ones agree in their first eight bytes and differ no earlier than the last
        // byte of the shorter name.
        std::string name(size, 'N');
        name.back() = 'Z';
        added.emplace_back(name, find_or_add_symbol(state, name));
    }
    for (auto& [name, entry] : added) {
        ASSERT_NE(entry, nullptr) << name.size();
        // Values are given out after all the names are in, counting from 1. If two names shared an
        // entry, the later value would overwrite the earlier one, and the second loop, which
        // counts again from 1, would see it.
        entry->value = ++value;
    }
    value = 0;
    for (const auto& [name, entry] : added) {
        EXPECT_EQ(find_symbol(state, name), entry) << name.size();
        EXPECT_EQ(stored_name_of(state, entry), name) << name.size();
        EXPECT_EQ(entry->value, ++value) << name.size();
    }
}

// Each round fills a fresh table in another order and must get the same listing, so the order
// depends on the names and not on when they came. The fixed seed makes the orders repeat from run
// to run.
TEST(SymbolTable, NamesAreOrderedByByteValue) {
    // Names in byte order: '.' first, a prefix before its extensions, the digits,
    // ':' and '?', the letters, '_', then lower case.
    const std::vector<std::string> expected = {".X",  "A",  "A.B", "A0", "A:", "A?", "AA", "AB",
                                               "ABC", "AZ", "A_",  "B",  "_",  "a",  "ab"};
    std::vector<std::string> shuffled = expected;
    std::mt19937 random(12345);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        AssemblyState state;
        // Folding has to be off here. With it, a would become A and ab would become AB, and the 15
        // names would leave 13 entries.
        state.options.case_sensitive = 255;
        for (const std::string& name : shuffled) find_or_add_symbol(state, name);
        EXPECT_EQ(listed_names(state), expected);
    }
}

// Compared as signed characters, 80H would be negative and come before A. As unsigned bytes it
// follows z, which is 7AH, and A followed by FFH comes after AB because FFH is above 42H.
TEST(SymbolTable, BytesAboveSeventyFAreUnsignedAndSortLast) {
    AssemblyState state;
    state.options.case_sensitive = 255;
    for (const char* name : {"\xC0", "z", "A", "\x80", "A\xFF", "AB"})
        find_or_add_symbol(state, name);
    std::vector<std::string> order;
    for (const SymbolRecord* record : entries_in_name_order(state))
        order.emplace_back(record->name());
    const std::vector<std::string> expected = {"A", "AB", "A\xFF", "z", "\x80", "\xC0"};
    EXPECT_EQ(order, expected);
}

// Past the first eight bytes too, names compare as unsigned bytes, and a name
// that is a prefix of another sorts first.
TEST(SymbolTable, LongNamesAreOrderedByUnsignedBytesAfterTheirFirstEight) {
    // Ten of these eleven names share their first eight bytes, so their order rests on what
    // follows: the seventeenth byte I, 49H, comes before 90H. ABCDEFGI is short but stands last,
    // since its eighth byte 49H is above the 48H of the others. Folding is on and changes nothing,
    // as there are no lower-case letters.
    const std::vector<std::string> expected = {"ABCDEFGH",
                                               "ABCDEFGH\x01",
                                               "ABCDEFGHA",
                                               "ABCDEFGHAB",
                                               "ABCDEFGHABCDEFGH",
                                               "ABCDEFGHABCDEFGHI",
                                               "ABCDEFGHABCDEFGH\x90",
                                               "ABCDEFGH\x7F",
                                               "ABCDEFGH\x80",
                                               "ABCDEFGH\xFF",
                                               "ABCDEFGI"};
    std::vector<std::string> shuffled = expected;
    std::mt19937 random(777);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        AssemblyState state;
        for (const std::string& name : shuffled) find_or_add_symbol(state, name);
        std::vector<std::string> order;
        for (const SymbolRecord* record : entries_in_name_order(state))
            order.emplace_back(record->name());
        EXPECT_EQ(order, expected);
        for (const std::string& name : expected) {
            const SymbolEntry* entry = find_symbol(state, name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(stored_name_of(state, entry), name);
        }
    }
}

// Two states are used because the option decides how a name is stored when it goes in. In the
// folded one, loop is kept as LOOP and both spellings lead to one entry; in the exact one the same
// two spellings make two entries.
TEST(SymbolTable, InsertionFoldsTheNameUnlessCaseSensitive) {
    AssemblyState folded;
    SymbolEntry* entry = find_or_add_symbol(folded, "loop");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(stored_name_of(folded, entry), "LOOP");
    EXPECT_EQ(find_symbol(folded, "LOOP"), entry);

    AssemblyState exact;
    exact.options.case_sensitive = 255;
    SymbolEntry* lower = find_or_add_symbol(exact, "loop");
    SymbolEntry* upper = find_or_add_symbol(exact, "LOOP");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(stored_name_of(exact, lower), "loop");
    EXPECT_EQ(stored_name_of(exact, upper), "LOOP");
}

// Callers fold names before they ask, but a name given in lower case must still
// find its entry again rather than make a second one that links to itself.
TEST(SymbolTable, AnUnfoldedNameIsFoldedBeforeTheSearch) {
    AssemblyState state;
    SymbolEntry* first = find_or_add_symbol(state, "loop");
    SymbolEntry* again = find_or_add_symbol(state, "loop");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(find_or_add_symbol(state, "LOOP"), first);
    EXPECT_EQ(state.symbols.entry_count, 1u);
}

// Only the letters a to z are folded, wherever they stand in a name of any
// length; the characters next to them in ASCII and bytes of 80H and above whose
// low seven bits are a letter stay as they are.
TEST(SymbolTable, OnlyTheLettersAToZAreFolded) {
    // The neighbours of the letters are 60H and 7BH below and above a to z, and 40H and 5BH around
    // A to Z. E1H and FAH are a and z with the top bit set, so a fold that looked at seven bits
    // would change them. The last case puts its letter in the tenth place, beyond the first eight
    // bytes and right after a run of 7FH.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "A"},
        {"z", "Z"},
        {"`", "`"},
        {"{", "{"},
        {"@", "@"},
        {"[", "["},
        {"\xE1", "\xE1"},
        {"\xFA", "\xFA"},
        {"a\xE1z\xC1", "A\xE1Z\xC1"},
        {"a.b:c?d_e", "A.B:C?D_E"},
        {"loop_of_sixteen_", "LOOP_OF_SIXTEEN_"},
        {"\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7Fq", "\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7FQ"},
    };
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        AssemblyState state;
        SymbolEntry* entry = find_or_add_symbol(state, given);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(stored_name_of(state, entry), stored);
        EXPECT_EQ(find_symbol(state, stored), entry);
        EXPECT_EQ(state.symbols.entry_count, 1u);
    }
}

// One lower-case letter in every place of names from 1 to 20 characters: the
// name is stored in upper case and found again both ways.
TEST(SymbolTable, ALowerCaseLetterIsFoldedInEveryPlace) {
    const std::string upper = "ABCDEFGHIJKLMNOPQRST";
    const std::string lower = "abcdefghijklmnopqrst";
    // The state is made once for each size, outside the inner loop, so all spellings of that size
    // must land on one entry. For size 3, aBC, AbC and ABc are each stored or found as ABC, and
    // the count stays 1.
    for (size_t size = 1; size <= upper.size(); ++size) {
        AssemblyState state;
        for (size_t place = 0; place < size; ++place) {
            std::string given = upper.substr(0, size);
            given[place] = lower[place];
            SCOPED_TRACE(given);
            SymbolEntry* entry = find_or_add_symbol(state, given);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(stored_name_of(state, entry), upper.substr(0, size));
            EXPECT_EQ(find_symbol(state, given), entry);
        }
        EXPECT_EQ(state.symbols.entry_count, 1u) << "names of " << size;
    }
}

// The key's number is the name's first eight bytes, the first one highest and
// zero bytes after a shorter name.
TEST(SymbolTable, KeyPrefixIsTheFirstEightBytesFirstHighest) {
    // With the first byte highest, comparing two prefixes as numbers gives the byte order of the
    // names: AB is 41H, 42H and six zero bytes, which is above A and below ABC. Bytes of 80H and
    // above must go in without sign extension, or they would spoil the bytes above them.
    const std::vector<std::pair<std::string, uint64_t>> cases = {
        {"", 0},
        {"A", 0x4100000000000000u},
        {"AB", 0x4142000000000000u},
        {"ABC", 0x4142430000000000u},
        {"ABCD", 0x4142434400000000u},
        {"ABCDE", 0x4142434445000000u},
        {"ABCDEF", 0x4142434445460000u},
        {"ABCDEFG", 0x4142434445464700u},
        {"ABCDEFGH", 0x4142434445464748u},
        {"ABCDEFGHI", 0x4142434445464748u},
        {"ABCDEFGHIJKLMNOPQ", 0x4142434445464748u},
        {"\xFF", 0xFF00000000000000u},
        {"\x80\x01\xFE", 0x8001FE0000000000u},
        {"Z\x80\x01\xFE\x7F", 0x5A8001FE7F000000u},
        {"\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF7", 0xFFFEFDFCFBFAF9F8u},
    };
    for (const auto& [name, prefix] : cases) {
        SCOPED_TRACE(name);
        // ABCDEFGH and ABCDEFGHI have the same prefix, so the prefix alone can't tell them apart.
        // The key therefore carries the whole name as well.
        SymbolKey key = make_symbol_key(name);
        EXPECT_EQ(key.prefix, prefix);
        EXPECT_EQ(key.name, name);
    }
}

// NOP takes one byte, so loop is at 0 and LOOP at 1. Folded, they are one name with two addresses:
// the first definition stands, the second is a duplicate, and the jump to Loop goes to 0.
TEST(SymbolTable, LoopAndLOOPAreOneSymbolWithoutMinusC) {
    TwoPassRun run;
    run.run("loop NOP\nLOOP NOP\n JP Loop\n");
    // The results are indexed by pass and then by statement. The fatal check on the size comes
    // first because the indexes below would otherwise reach past the end of the vector.
    ASSERT_EQ(run.lines[2].size(), 3u);
    ASSERT_NE(run.symbol("LOOP"), nullptr);
    // The run's own symbol helper compares with the name as stored, while find_symbol folds what
    // it is given. That is why the same spelling misses here and hits on the next check.
    EXPECT_EQ(run.symbol("loop"), nullptr) << "the name is stored folded";
    EXPECT_EQ(find_symbol(run.state, "loop"), run.symbol("LOOP")) << "a lookup folds it too";
    EXPECT_EQ(run.state.symbols.entry_count, 1u);
    EXPECT_EQ(run.state.symbols.entry_count, 1u);
    EXPECT_EQ(run.entry("LOOP").value, 0u);
    // The second definition is the same name at another address.
    EXPECT_EQ(run.lines[2][1].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(run.lines[2][2].error, 0);
    EXPECT_EQ(run.lines[2][2].bytes, (std::vector<uint8_t>{0xC3, 0x00, 0x00}));
}

TEST(SymbolTable, LoopAndLOOPAreTwoSymbolsWithMinusC) {
    TwoPassRun run;
    // The option must be set before the run, since names are folded, or left alone, as pass 1
    // stores them.
    run.state.options.case_sensitive = 255;
    run.run("loop NOP\nLOOP NOP\n JP LOOP\n JP Loop\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    ASSERT_NE(run.symbol("loop"), nullptr);
    ASSERT_NE(run.symbol("LOOP"), nullptr);
    EXPECT_EQ(run.entry("loop").value, 0u);
    EXPECT_EQ(run.entry("LOOP").value, 1u);
    EXPECT_EQ(run.lines[2][1].error, 0);
    // C3H is the jump and the address follows with its low byte first, so a target of 1 gives 01H,
    // 00H.
    EXPECT_EQ(run.lines[2][2].bytes, (std::vector<uint8_t>{0xC3, 0x01, 0x00}));
    EXPECT_EQ(run.lines[2][3].error, ERR_UNDEFINED_SYMBOL) << "Loop is a third name under -c";
}

// The addresses run NOP 0, L1 1, NOP 2, L1 3. The second L1 would bring 3 and the second E1 would
// bring 8, yet the entries keep 1 and 7. Pass 1 lets both go without an error, and pass 2 is the
// one to report a duplicate.
TEST(SymbolTable, PassOneDefinesWithBothFlagsAndTheFirstValueStands) {
    TwoPassRun run;
    run.run_pass(1, " NOP\nL1 NOP\n NOP\nL1 NOP\nE1 EQU 7\nE1 EQU 8\n");
    EXPECT_EQ(run.lines[1][3].error, 0) << "pass 1 reports no duplicate";
    const SymbolEntry* l1 = run.symbol("L1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->flags, SYMBOL_PASS1 | SYMBOL_DEFINED);
    // The check above uses the names of the flags; this one pins down their combined value, so a
    // change to either constant shows up here.
    EXPECT_EQ(l1->flags, 0x8004u);
    EXPECT_EQ(l1->value, 1u);
    const SymbolEntry* e1 = run.symbol("E1");
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1->flags, SYMBOL_PASS1 | SYMBOL_DEFINED);
    EXPECT_EQ(e1->value, 7u);
}

// Pass 2 starts with SYMBOL_PASS1 still set on what pass 1 defined, and the definition clears it.
// A reference met while the flag is set is therefore ahead of its definition. The first jump takes
// three bytes, so LATER is 3; the jump and the DW after the label find the flag cleared and are
// not marked.
TEST(SymbolTable, PassTwoMarksReferencesAheadOfTheDefinitionOnly) {
    TwoPassRun run;
    run.run(" JP LATER\nLATER NOP\n JP LATER\n DW LATER\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    EXPECT_TRUE(run.lines[2][0].forward_reference);
    EXPECT_FALSE(run.lines[2][1].forward_reference);
    EXPECT_FALSE(run.lines[2][2].forward_reference);
    EXPECT_FALSE(run.lines[2][3].forward_reference);
    for (const LineResult& line : run.lines[2]) EXPECT_EQ(line.error, 0);
    EXPECT_EQ(run.lines[2][0].bytes, (std::vector<uint8_t>{0xC3, 0x03, 0x00}));
    const SymbolEntry* later = run.symbol("LATER");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->flags, SYMBOL_DEFINED) << "pass 2 clears SYMBOL_PASS1 at the definition";
    EXPECT_EQ(later->value, 3u);
    // In pass 1 the same reference is simply undefined (and that error is dropped).
    EXPECT_EQ(run.lines[1][0].error, ERR_UNDEFINED_SYMBOL);
}

// Running the passes one by one lets each have its own text while the symbols stay in the state
// between them. A1 is met again and loses SYMBOL_PASS1; B1 is not, and keeps both flags.
TEST(SymbolTable, PassTwoFlagsAreClearedOnlyWhenTheDefinitionIsMet) {
    TwoPassRun run;
    run.run_pass(1, "A1 NOP\nB1 NOP\n");
    run.run_pass(2, "A1 NOP\n");  // a pass 2 that stops before B1's line
    EXPECT_EQ(run.entry("A1").flags, SYMBOL_DEFINED);
    EXPECT_EQ(run.entry("B1").flags, SYMBOL_PASS1 | SYMBOL_DEFINED);
}

// TWICE is defined at 0 and again at 2, which is a duplicate, and 0 stays. The line with SAME
// alone produces no bytes, so SAME NOP is at the same address 3 and agrees with the value already
// stored.
TEST(SymbolTable, PassTwoNeverChangesAValue) {
    TwoPassRun run;
    run.run("TWICE NOP\n NOP\nTWICE NOP\nSAME\nSAME NOP\n");
    ASSERT_EQ(run.lines[2].size(), 5u);
    EXPECT_EQ(run.lines[2][2].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(run.entry("TWICE").value, 0u);
    EXPECT_EQ(run.entry("TWICE").flags, SYMBOL_DEFINED);
    EXPECT_EQ(run.lines[2][4].error, 0) << "a second definition at the same address is no error";
    EXPECT_EQ(run.entry("SAME").value, 3u);
}

// Both texts hold one NOP, so the label is the sole difference between the passes. A definition
// that pass 1 did not make shows that the passes disagree, and it must be reported without adding
// an entry.
TEST(SymbolTable, ALabelMissingInPassTwoIsAPhaseError) {
    TwoPassRun run;
    run.run_pass(1, " NOP\n");
    run.run_pass(2, "NEW NOP\n");
    ASSERT_EQ(run.lines[2].size(), 1u);
    EXPECT_EQ(run.lines[2][0].error, ERR_PHASE);
    EXPECT_EQ(run.symbol("NEW"), nullptr) << "pass 2 creates no entries";
}

// LAB is 0 in pass 1 and 1 in pass 2. The definition is checked against the stored value, so a
// label that moved looks just like a second definition at another address and gives the same
// error; the value from pass 1 is kept.
TEST(SymbolTable, ALabelThatMovedBetweenThePassesIsADuplicate) {
    TwoPassRun run;
    run.run_pass(1, "LAB NOP\n");
    run.run_pass(2, " NOP\nLAB NOP\n");
    ASSERT_EQ(run.lines[2].size(), 2u);
    EXPECT_EQ(run.lines[2][1].error, ERR_DUPLICATE_SYMBOL);
    ASSERT_NE(run.symbol("LAB"), nullptr);
    EXPECT_EQ(run.entry("LAB").value, 0u);
}

// The limit counts entries and matters when a new one is needed. With two places taken, asking for
// A1 again still succeeds and leaves the overflow flag clear.
TEST(SymbolTable, CapacityLimitIsSymbolTableOverflow) {
    AssemblyState state;
    state.symbols.capacity = 2;
    ASSERT_NE(find_or_add_symbol(state, "A1"), nullptr);
    ASSERT_NE(find_or_add_symbol(state, "B1"), nullptr);
    EXPECT_FALSE(state.symbols.overflowed);
    EXPECT_NE(find_or_add_symbol(state, "A1"), nullptr) << "an existing name is found at capacity";
    EXPECT_FALSE(state.symbols.overflowed);

    // The caller learns of the overflow in two ways: the null result and the flag in the table.
    // The refused name leaves no trace, so the count stays 2 and a search for C1 misses.
    EXPECT_EQ(find_or_add_symbol(state, "C1"), nullptr);
    EXPECT_TRUE(state.symbols.overflowed);
    EXPECT_EQ(state.driver.error_file.buffer, "") << "the driver reports it, not the table";
    EXPECT_EQ(find_symbol(state, "C1"), nullptr);
    EXPECT_EQ(state.symbols.entry_count, 2u);
}

// A1 takes the one place there is and B1 finds none. The pass has a single result, that of A1: the
// statement that overflows leaves no result of its own, and C1 is not reached.
TEST(SymbolTable, OverflowFromALabelEndsThePass) {
    TwoPassRun run;
    run.state.symbols.capacity = 1;
    run.run_pass(1, "A1 NOP\nB1 NOP\nC1 NOP\n");
    EXPECT_TRUE(run.state.symbols.overflowed);
    EXPECT_EQ(run.lines[1].size(), 1u) << "the pass stops at the statement that overflowed";
}

// This goes through the whole engine rather than a single pass. The progress text and the message
// share the error buffer, so an exact comparison shows that the message came once and nothing
// followed it. The listing and the object file stay empty.
TEST(SymbolTable, OverflowIsReportedOnceAndIsFatal) {
    AssemblyState state;
    state.symbols.capacity = 1;
    int status = assemble_in_memory(state, "A1 NOP\nB1 NOP\nC1 NOP\n");
    EXPECT_EQ(status, FATAL_STATUS);
    EXPECT_EQ(state.driver.error_file.buffer, "Pass 1... Symbol table overflow")
        << "no line end after it, and no second pass";
    EXPECT_EQ(state.listing.listing_file.buffer, "");
    EXPECT_EQ(state.object.object_file.buffer, "");
}

// An EQU adds its name by way of its own statement and not as a label, so the overflow must stop
// the pass from there too. B1 is refused and is not in the table afterwards.
TEST(SymbolTable, OverflowFromAnEquEndsThePass) {
    TwoPassRun run;
    run.state.symbols.capacity = 1;
    run.run_pass(1, "A1 EQU 1\nB1 EQU 2\n");
    EXPECT_TRUE(run.state.symbols.overflowed);
    EXPECT_EQ(run.symbol("B1"), nullptr);
}

// Pass 2 looks definitions up in the order pass 1 created them; out of that
// order, after a name that is missing, and twice in a row the answers must be
// those of a plain search.
TEST(SymbolTable, DefinitionsAreFoundInAnyOrder) {
    auto owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    const std::vector<std::string> created = {"START", "LOOP", "A1", "END.", "ZZ"};
    for (const std::string& name : created) ASSERT_NE(find_or_add_symbol(state, name), nullptr);
    // START and LOOP follow the order of creation, ZZ jumps over two names, A1 goes back, NONE is
    // missing, END. comes twice, and START after ZZ begins again from the front.
    const std::vector<std::string> asked = {"START", "LOOP", "ZZ", "A1",    "NONE",
                                            "END.",  "END.", "ZZ", "START", "LOOP"};
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        const SymbolEntry* expected = find_symbol(state, name);
        EXPECT_EQ(reach_definition(state, name), expected);
        // A name that is missing gives null from both functions, which is the right answer;
        // stored_name_of would report a failure for it, so it is asked about real entries alone.
        if (expected != nullptr) {
            EXPECT_EQ(stored_name_of(state, expected), name);
        }
    }
    EXPECT_EQ(reach_definition(state, "START2"), nullptr);
    EXPECT_EQ(state.errors.line_error, ERR_PHASE) << "a definition pass 1 did not make";
}

// Long names that share their first eight bytes differ only after them: the
// guess of pass 2 must not take one for another.
TEST(SymbolTable, LongDefinitionsAreToldApartAfterTheirFirstEightBytes) {
    auto owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    const std::vector<std::string> created = {"MESSAGE_ONE",  "MESSAGE_TWO", "MESSAGE_ON",
                                              "MESSAGE_ONE_", "MESSAGES",    "MESSAGE_"};
    for (const std::string& name : created) ASSERT_NE(find_or_add_symbol(state, name), nullptr);
    // The first name asked for is the second one created, and it has the same length and first
    // eight bytes as MESSAGE_ONE, so a guess that compared no more than those would be wrong at
    // once. MESSAGE_ONF was not created and differs from MESSAGE_ONE in its last byte.
    const std::vector<std::string> asked = {"MESSAGE_TWO", "MESSAGE_ONE", "MESSAGE_ONE_",
                                            "MESSAGE_ONF", "MESSAGE_ON",  "MESSAGES",
                                            "MESSAGE_",    "MESSAGE_ONE", "MESSAGE_TWO"};
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        const SymbolEntry* expected = find_symbol(state, name);
        const SymbolEntry* reached = reach_definition(state, name);
        EXPECT_EQ(reached, expected);
        if (reached != nullptr) {
            EXPECT_EQ(stored_name_of(state, reached), name);
        }
    }
    EXPECT_EQ(find_symbol(state, "MESSAGE_ONF"), nullptr);
}

// Names come in ascending runs side by side (labels and EQUs), descending, or
// again: each is stored once, in byte order, and found.
TEST(SymbolTable, NamesAddedInRunsSideBySideKeepTheirOrder) {
    // Padding to four digits makes byte order the same as number order: 7 gives L0007. The number
    // must stay below 10000, because with five digits the unsigned subtraction would wrap round to
    // a huge length.
    auto numbered = [](const std::string& head, int i) {
        std::string digits = std::to_string(i);
        return head + std::string(4 - digits.size(), '0') + digits;
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    std::vector<std::string> labels_and_equs;
    // For i = 5 this gives L0005, K0005, K0005, L0005, K0004. Each K sorts below all the L names
    // already in, so the two runs grow at different places, and the repeats come both at once and
    // one step later.
    for (int i = 0; i < 60; ++i) {
        labels_and_equs.push_back(numbered("L", i));
        labels_and_equs.push_back(numbered("K", i));
        labels_and_equs.push_back(numbered("K", i));  // again, just after it was added
        labels_and_equs.push_back(numbered("L", i));
        if (i > 0) labels_and_equs.push_back(numbered("K", i - 1));
    }
    cases.push_back({"labels and EQUs", labels_and_equs});
    // MESSAGE_TEXT is the start of MESSAGE_TEXT_, so these two runs agree for twelve bytes. A
    // digit is below '_', so the run without the underscore sorts first. The even numbers go in
    // here and the odd B numbers afterwards, each above an even one already stored.
    std::vector<std::string> three_runs;
    for (int i = 0; i < 40; ++i) {
        for (const char* head : {"MESSAGE_TEXT_", "B", "MESSAGE_TEXT"}) {
            three_runs.push_back(numbered(head, i * 2));
        }
    }
    for (int i = 0; i < 40; ++i) three_runs.push_back(numbered("B", i * 2 + 1));
    cases.push_back({"three runs, then between them", three_runs});
    std::vector<std::string> descending;
    for (int i = 80; i >= 0; --i) descending.push_back(numbered("D", i));
    for (int i = 0; i <= 80; i += 7) descending.push_back(numbered("D", i));
    cases.push_back({"descending", descending});
    std::vector<std::string> shuffled = labels_and_equs;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2024));
    cases.push_back({"shuffled", shuffled});

    for (const auto& [what, names] : cases) {
        SCOPED_TRACE(what);
        auto owned = std::make_unique<AssemblyState>();
        AssemblyState& state = *owned;
        std::map<std::string, const SymbolEntry*> first_entry;
        std::vector<std::string> created;
        for (const std::string& name : names) {
            SymbolEntry* entry = find_or_add_symbol(state, name);
            ASSERT_NE(entry, nullptr) << name;
            // emplace leaves the map alone when the name is known, so the iterator leads to the
            // entry from the first time and added tells whether the name is new.
            auto [known, added] = first_entry.emplace(name, entry);
            if (added) created.push_back(name);
            EXPECT_EQ(known->second, entry) << name << " is one entry";
            // A new entry has flags 0; one found again keeps what it was given.
            EXPECT_EQ(entry->flags, added ? 0u : SYMBOL_PASS1 | SYMBOL_DEFINED) << name;
            // The mark makes a repeat visible: a second entry wrongly made for the same name would
            // come with flags 0, and the check above would fail.
            entry->flags = SYMBOL_PASS1 | SYMBOL_DEFINED;
        }
        // The map keeps its keys in byte order, which makes it an independent source for the order
        // the table should give.
        std::vector<std::string> expected;
        for (const auto& [name, entry] : first_entry) expected.push_back(name);
        std::vector<std::string> stored;
        for (const SymbolRecord* record : entries_in_name_order(state))
            stored.emplace_back(record->name());
        EXPECT_EQ(stored, expected);
        for (const auto& [name, entry] : first_entry) {
            EXPECT_EQ(find_symbol(state, name), entry) << name;
        }
        // Pass 2 follows the entries in the order they were created.
        std::vector<std::string> chained;
        for (uint32_t number = 0; number < state.symbols.entry_count; ++number)
            chained.emplace_back(numbered_entry(state.symbols, number).name());
        EXPECT_EQ(chained, created);
    }
}

// Lookups that follow definitions and other lookups closely, among many names
// of which whole groups share their first eight bytes and their length, and of
// names that are absent: every answer is that of the name itself.
TEST(SymbolTable, NamesLookedUpAgainAreAlwaysTheirOwn) {
    auto owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    // The remainder picks one of three shapes: 0 gives L0000, 1 gives MESSAGE_0001 and 2 gives
    // MESSAGE_TEXT_0002_END. The last two shapes also share their first eight bytes with each
    // other. Numbers have to stay below 10000 for the padding.
    auto name_of = [](int i) {
        std::string digits = std::to_string(i);
        std::string number = std::string(4 - digits.size(), '0') + digits;
        switch (i % 3) {
            case 0: return "L" + number;
            case 1: return "MESSAGE_" + number;  // the same first eight bytes and length
            default: return "MESSAGE_TEXT_" + number + "_END";
        }
    };
    std::map<std::string, const SymbolEntry*> defined;
    std::mt19937 random(99);
    // The map is the model: a name not yet in it must give null, and one that is there must give
    // the entry first returned for it. It is captured by reference, so it grows along with the
    // table.
    auto check = [&](const std::string& name) {
        auto known = defined.find(name);
        const SymbolEntry* expected = known == defined.end() ? nullptr : known->second;
        EXPECT_EQ(find_symbol(state, name), expected) << name;
    };
    for (int i = 0; i < 1500; ++i) {
        std::string name = name_of(i);
        check(name);  // a reference ahead of the definition
        defined[name] = find_or_add_symbol(state, name);
        // The remainder runs from 0 to i + 2, so the names asked for include two that are not
        // defined yet as well as those already in.
        for (int k = 0; k < 3; ++k) check(name_of(static_cast<int>(random() % (i + 3))));
    }
    // Pass 2: definitions met again, each followed by references near it, the
    // next names ahead among them.
    state.driver.pass_number = 2;
    for (int i = 0; i < 1500; ++i) {
        std::string name = name_of(i);
        // All 1500 names are in the map by now, so the square brackets look up and add no null
        // entry to the model.
        EXPECT_EQ(reach_definition(state, name), defined[name]) << name;
        // Near the end these go past the last definition: for i = 1499 they ask for 1500, 1503 and
        // 1504, which must give null. So must the random numbers from 1500 to 1599.
        check(name_of(i + 1));
        check(name_of(i + 4));
        check(name_of(i + 5));
        check(name_of(i > 0 ? i - 1 : 0));
        check(name_of(static_cast<int>(random() % 1600)));
    }
}

TEST(SymbolTable, FiftyThousandAscendingNamesAreAllFound) {
    AssemblyState state;
    constexpr int kCount = 50000;
    auto name_of = [](int i) {
        std::string digits = std::to_string(i);
        return "S" + std::string(5 - digits.size(), '0') + digits;
    };
    for (int i = 0; i < kCount; ++i) {
        SymbolEntry* entry = find_or_add_symbol(state, name_of(i));
        ASSERT_NE(entry, nullptr);
        // Each entry is marked as soon as it is made, so flags of 0 prove that this name did not
        // land on an earlier entry.
        ASSERT_EQ(entry->flags, 0u) << name_of(i) << " is new";
        entry->flags = SYMBOL_PASS1 | SYMBOL_DEFINED;
        // The product wraps at 65536: i = 9363 gives 65541, stored as 5. As 7 is odd, two values
        // are equal only when their numbers are 65536 apart, so all 50000 entries still have
        // different values.
        entry->value = static_cast<uint16_t>(i * 7);
    }
    EXPECT_EQ(state.symbols.entry_count, static_cast<uint32_t>(kCount));
    // The names are gathered once, by entry address. Asking stored_name_of for each entry would
    // scan the table from its start every time, over a billion steps in all.
    std::map<const SymbolEntry*, std::string_view> stored_names;
    for (const SymbolRecord* record : entries_in_name_order(state))
        stored_names.emplace(&record->entry, record->name());
    for (int i = 0; i < kCount; ++i) {
        const SymbolEntry* entry = find_symbol(state, name_of(i));
        ASSERT_NE(entry, nullptr) << name_of(i);
        ASSERT_EQ(entry->value, static_cast<uint16_t>(i * 7)) << name_of(i);
        ASSERT_EQ(stored_names[entry], name_of(i));
    }
    // These lie around the stored names: S50000 is one past the last, S0000 is a prefix of S00000
    // and S000000 an extension of it, S and R99999 sort before all of them and T00000 after.
    for (const char* absent : {"S50000", "S0000", "S000000", "S", "T00000", "R99999"}) {
        EXPECT_EQ(find_symbol(state, absent), nullptr) << absent;
    }
    // The listing order is still ascending.
    std::string previous;
    int seen = 0;
    for (const SymbolRecord* record : entries_in_name_order(state)) {
        // The comparison is strict, so a name listed twice fails as well as one out of order. The
        // empty string to start with is below the first name.
        EXPECT_LT(previous, std::string(record->name()));
        previous = std::string(record->name());
        ++seen;
    }
    EXPECT_EQ(seen, kCount);
}

}  // namespace

namespace {

// The source outlives the assembly, so a name that stands in it as it is stays
// there; a name folded into the reader's storage, or a caller's own string, is
// copied, so that it outlives its first home.
TEST(SymbolTable, NamesAsTheyStandInTheSourceAreNotCopied) {
    if (!SHORT_PATHS) {
        GTEST_SKIP() << "skipped: the general paths read every name into a copy of its own";
    }
    TwoPassRun run;
    // LOOP can be used just as it stands in the text. loop2 has to become LOOP2, which is nowhere
    // in the source, so its name must be kept in other storage.
    run.run("LOOP: NOP\nloop2: NOP\n");
    std::string_view source = run.texts.front();  // pass 1's, where the names were defined
    // This looks at where the bytes are and not at what they say: the whole name has to lie within
    // the text of pass 1. That text belongs to the run, which must live as long as the names are
    // read.
    auto stands_in_source = [&](std::string_view name) {
        return name.data() >= source.data() &&
               name.data() + name.size() <= source.data() + source.size();
    };
    std::vector<std::pair<std::string, bool>> kept;
    for (const SymbolRecord* record : entries_in_name_order(run.state))
        kept.emplace_back(std::string(record->name()), stands_in_source(record->name()));
    const std::vector<std::pair<std::string, bool>> expected = {{"LOOP", true}, {"LOOP2", false}};
    EXPECT_EQ(kept, expected);

    AssemblyState state;
    std::string name = "HERE";
    find_or_add_symbol(state, name);
    // The caller's string is overwritten after the call with another name of the same length. A
    // table that had kept a view of it would no longer read HERE.
    name = "GONE";
    ASSERT_EQ(state.symbols.entry_count, 1u);
    EXPECT_EQ(entries_in_name_order(state).front()->name(), "HERE");
}

}  // namespace
