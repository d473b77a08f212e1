// The symbol table's B-tree: thousands of names in the orders sources define
// them, with the tree checked node by node after they are in.
#include "symbols/symbol_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/assembly_state.h"
#include "symbols/symbol_table.h"
#include "test_support.h"

namespace {

std::string numbered(const std::string& head, int i) {
    std::string digits = std::to_string(i);
    return head + std::string(5 - digits.size(), '0') + digits;
}

struct TreeShape {
    unsigned leaves = 0;
    unsigned thin_branches = 0;      // below the root, not the last of its level, under half
    unsigned thin_leaf_pairs = 0;    // two leaves side by side, both under half
    std::vector<uint32_t> in_order;  // entry numbers, leaf by leaf down the tree
};

std::string name_of(const SymbolTable& table, uint32_t number) {
    return std::string(numbered_entry(table, number).name());
}

// Half of a leaf's names, and half of a branch's children.
constexpr uint32_t HALF_A_LEAF = (SymbolLeaf::CAPACITY + 1) / 2;
constexpr uint32_t HALF_A_BRANCH = (SymbolBranch::CAPACITY + 2) / 2;

// Walks the subtree under node at the given depth below the root, checking
// every node: within its bounds (the names above low and below high, when
// given; the last node of each level has no high bound), of a size it may have,
// in order, with each separator the first name of the child right of it and
// every leaf at the bottom.
void check_node(const SymbolTable& table, SymbolNode node, unsigned depth, const std::string* low,
                const std::string* high, TreeShape& shape) {
    bool root = depth == 0;
    if (depth + 1 == table.height) {
        const SymbolLeaf& leaf = *node.leaf;
        ASSERT_GE(leaf.count, 1u);
        ASSERT_LE(leaf.count, SymbolLeaf::CAPACITY);
        for (uint32_t i = 0; i < leaf.count; ++i) {
            std::string name = name_of(table, leaf.numbers[i]);
            if (i > 0) {
                EXPECT_LT(name_of(table, leaf.numbers[i - 1]), name);
            }
            if (low != nullptr) {
                EXPECT_LE(*low, name);
            }
            if (high != nullptr) {
                EXPECT_LT(name, *high);
            }
            shape.in_order.push_back(leaf.numbers[i]);
        }
        ++shape.leaves;
        return;
    }
    const SymbolBranch& branch = *node.branch;
    ASSERT_LE(branch.count, SymbolBranch::CAPACITY);
    if (root) {
        ASSERT_GE(branch.count, 1u) << "a root branch has two children at least";
    } else if (high != nullptr && branch.count + 1 < HALF_A_BRANCH) {
        ++shape.thin_branches;
    }
    std::vector<std::string> separators;
    for (uint32_t i = 0; i < branch.count; ++i)
        separators.push_back(name_of(table, branch.separators[i]));
    for (uint32_t child = 0; child <= branch.count; ++child) {
        const std::string* child_low = child == 0 ? low : &separators[child - 1];
        const std::string* child_high = child == branch.count ? high : &separators[child];
        size_t first = shape.in_order.size();
        check_node(table, branch.children[child], depth + 1, child_low, child_high, shape);
        if (child > 0 && first < shape.in_order.size()) {
            EXPECT_EQ(name_of(table, shape.in_order[first]), separators[child - 1])
                << "a separator is the first name right of it";
        }
    }
}

TreeShape check_tree(const SymbolTable& table) {
    TreeShape shape;
    check_node(table, table.root, 0, nullptr, nullptr, shape);
    // The leaves' chain gives the same order as the walk down the tree. Of two
    // leaves side by side, one holds half of what it can at least.
    std::vector<uint32_t> chained;
    const SymbolLeaf* last = nullptr;
    for (const SymbolLeaf* leaf = table.first_leaf; leaf != nullptr; leaf = leaf->next) {
        chained.insert(chained.end(), leaf->numbers, leaf->numbers + leaf->count);
        if (last != nullptr && last->count < HALF_A_LEAF && leaf->count < HALF_A_LEAF) {
            ++shape.thin_leaf_pairs;
        }
        last = leaf;
    }
    EXPECT_EQ(shape.thin_branches, 0u) << "branches of fewer than half their children";
    EXPECT_EQ(shape.thin_leaf_pairs, 0u) << "leaves under half full side by side";
    EXPECT_EQ(chained, shape.in_order);
    EXPECT_EQ(last, table.last_leaf);
    return shape;
}

std::vector<std::string> ascending(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(numbered("S", i));
    return names;
}

// Each order adds every name once and some again; after it, the tree is sound,
// holds each name once in byte order, and finds each to its own entry.
TEST(SymbolTree, NamesInEveryOrderMakeASoundTree) {
    constexpr int kCount = 20000;
    std::vector<std::pair<std::string, std::vector<std::string>>> orders;
    orders.push_back({"ascending", ascending(kCount)});
    std::vector<std::string> descending = ascending(kCount);
    std::reverse(descending.begin(), descending.end());
    orders.push_back({"descending", descending});
    std::vector<std::string> shuffled = ascending(kCount);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(31));
    orders.push_back({"shuffled", shuffled});
    std::vector<std::string> side_by_side;  // labels, EQUs and long names, each run ascending
    for (int i = 0; i < kCount / 3; ++i) {
        side_by_side.push_back(numbered("L", i));
        side_by_side.push_back(numbered("E", i));
        side_by_side.push_back(numbered("MESSAGE_TEXT_", i));
    }
    orders.push_back({"three runs side by side", side_by_side});
    std::vector<std::string> middle_out;  // from the middle, alternately up and down
    for (int i = 0; i < kCount / 2; ++i) {
        middle_out.push_back(numbered("M", kCount / 2 + i));
        middle_out.push_back(numbered("M", kCount / 2 - 1 - i));
    }
    orders.push_back({"from the middle out", middle_out});

    for (const auto& [what, names] : orders) {
        SCOPED_TRACE(what);
        auto owned = std::make_unique<AssemblyState>();
        AssemblyState& state = *owned;
        std::vector<SymbolEntry*> entries;
        for (size_t i = 0; i < names.size(); ++i) {
            SymbolEntry* entry = find_or_add_symbol(state, names[i]);
            ASSERT_NE(entry, nullptr);
            entry->value = static_cast<uint16_t>(i);
            entries.push_back(entry);
            if (i % 7 == 0) {
                ASSERT_EQ(find_or_add_symbol(state, names[i / 2]), entries[i / 2]) << "found again";
            }
        }
        ASSERT_EQ(state.symbols.entry_count, names.size());
        TreeShape shape = check_tree(state.symbols);
        if (HasFatalFailure()) return;
        EXPECT_GE(state.symbols.height, 3u) << "deep enough to split branches";
        std::set<std::string> sorted(names.begin(), names.end());
        std::vector<std::string> listed;
        for (uint32_t number : shape.in_order) listed.push_back(name_of(state.symbols, number));
        EXPECT_EQ(listed, std::vector<std::string>(sorted.begin(), sorted.end()));
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(find_symbol(state, names[i]), entries[i]) << names[i];
            ASSERT_EQ(entries[i]->value, static_cast<uint16_t>(i));
        }
        for (const char* absent : {"S20000", "L", "E99999X", "A", "ZZZZ", "MESSAGE_TEXT_"}) {
            EXPECT_EQ(find_symbol(state, absent), nullptr) << absent;
        }
    }
}

// A source's names are mostly ascending: they fill every leaf but the last,
// and a run of them beside another fills its leaves as well.
TEST(SymbolTree, AscendingNamesFillTheirLeaves) {
    auto full_leaves_for = [](size_t count) {
        return (count + SymbolLeaf::CAPACITY - 1) / SymbolLeaf::CAPACITY;
    };
    {
        auto owned = std::make_unique<AssemblyState>();
        for (const std::string& name : ascending(10000)) find_or_add_symbol(*owned, name);
        EXPECT_EQ(check_tree(owned->symbols).leaves, full_leaves_for(10000));
    }
    {
        // Labels and EQUs side by side: the EQUs go below the labels each time.
        auto owned = std::make_unique<AssemblyState>();
        for (int i = 0; i < 5000; ++i) {
            find_or_add_symbol(*owned, numbered("L", i));
            find_or_add_symbol(*owned, numbered("E", i));
        }
        EXPECT_LE(check_tree(owned->symbols).leaves, full_leaves_for(10000) + 2);
    }
}

// Names that go just below the ones added before them, at the end of a full
// leaf that is not the last: one at a time, each would take a leaf of its own,
// and a split reaching a full branch a branch as well; in blocks of ascending
// names, each block below the one before, each block a branch of one child.
// However they come, the leaves hold half of what they can on average, and the
// tree is no deeper than such leaves and branches make it.
TEST(SymbolTree, NamesBelowTheLastAddedAfterAFullLeafShareTheirNodes) {
    struct Case {
        const char* what;
        int below;    // ascending names first, a whole number of full leaves
        int above;    // ascending names after them, as many
        int between;  // then names between the two, in descending blocks
        int block;    // of this many ascending names
    };
    const Case cases[] = {
        {"descending above one full leaf", 61, 0, 20000, 1},
        {"descending above a full branch of leaves", 61 * 64, 0, 20000, 1},
        {"descending between two runs", 61 * 64, 61 * 64, 20000, 1},
        {"descending blocks above a full branch", 61 * 64, 0, 20000, 31},
        {"descending blocks between two runs", 61 * 64, 61 * 64, 20000, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<AssemblyState>();
        AssemblyState& state = *owned;
        std::vector<std::string> names;
        for (int i = 0; i < c.below; ++i) names.push_back(numbered("A", i));
        for (int i = 0; i < c.above; ++i) names.push_back(numbered("C", i));
        for (int block = c.between / c.block; block > 0; --block) {
            for (int i = 0; i < c.block; ++i) names.push_back(numbered("B", block * c.block + i));
        }
        for (const std::string& name : names) ASSERT_NE(find_or_add_symbol(state, name), nullptr);
        TreeShape shape = check_tree(state.symbols);
        if (HasFatalFailure()) return;
        ASSERT_EQ(shape.in_order.size(), names.size());
        EXPECT_LE(shape.leaves * HALF_A_LEAF, names.size() + SymbolLeaf::CAPACITY)
            << "names a leaf: " << static_cast<double>(names.size()) / shape.leaves;
        // Some 900 leaves of 31 names: under 32 branches of 32 children, and a root.
        EXPECT_LE(state.symbols.height, 3u);
    }
}

// A name at the end of a full leaf that is not the last: the leaf keeps its 61
// names and the new one takes a leaf of its own only when the leaf after it
// holds half of what it can, 31; after one of 30 or fewer it splits in halves,
// 31 and 31, so that no two leaves side by side are under half full.
TEST(SymbolTree, AFullLeafBeforeALeafUnderHalfSplitsInHalves) {
    struct Leaf {
        const char* first;  // its first name
        uint32_t count;
    };
    struct Case {
        int after;  // names S00100 on, in a leaf after the full one
        std::vector<Leaf> leaves;
    };
    const Case cases[] = {
        {29, {{"S00000", 31}, {"S00031", 31}, {"S00100", 29}}},
        {30, {{"S00000", 31}, {"S00031", 31}, {"S00100", 30}}},
        {31, {{"S00000", 61}, {"S00070", 1}, {"S00100", 31}}},
        {32, {{"S00000", 61}, {"S00070", 1}, {"S00100", 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("S00000..S00060, " + std::to_string(c.after) + " names from S00100, S00070");
        auto owned = std::make_unique<AssemblyState>();
        AssemblyState& state = *owned;
        std::vector<std::string> names;
        for (int i = 0; i <= 60; ++i) names.push_back(numbered("S", i));
        for (int i = 0; i < c.after; ++i) names.push_back(numbered("S", 100 + i));
        // Before the last name: one full leaf, and the names after it in a leaf of
        // their own, which the full leaf handed its last place to.
        for (const std::string& name : names) ASSERT_NE(find_or_add_symbol(state, name), nullptr);
        ASSERT_NE(state.symbols.first_leaf, nullptr);
        ASSERT_EQ(state.symbols.first_leaf->count, SymbolLeaf::CAPACITY);
        ASSERT_NE(state.symbols.first_leaf->next, nullptr);
        ASSERT_EQ(state.symbols.first_leaf->next->count, static_cast<uint32_t>(c.after));

        ASSERT_NE(find_or_add_symbol(state, "S00070"), nullptr);
        TreeShape shape = check_tree(state.symbols);
        if (HasFatalFailure()) return;
        std::vector<std::string> seen;
        for (const SymbolLeaf* leaf = state.symbols.first_leaf; leaf != nullptr; leaf = leaf->next)
            seen.push_back(name_of(state.symbols, leaf->numbers[0]) + " and " +
                           std::to_string(leaf->count) + " in all");
        std::vector<std::string> expected;
        for (const Leaf& leaf : c.leaves)
            expected.push_back(std::string(leaf.first) + " and " + std::to_string(leaf.count) +
                               " in all");
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(state.symbols.height, 2u);
        names.push_back("S00070");
        std::sort(names.begin(), names.end());
        std::vector<std::string> listed;
        for (uint32_t number : shape.in_order) listed.push_back(name_of(state.symbols, number));
        EXPECT_EQ(listed, names);
    }
}

// Pass 2 asks for the definitions in the order pass 1 created them, or out of
// it: each is found, and a missing one is not.
TEST(SymbolTree, DefinitionsAreReachedAcrossManyLeaves) {
    auto owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    std::vector<std::string> names = ascending(5000);
    std::shuffle(names.begin(), names.end(), std::mt19937(5));
    std::vector<SymbolEntry*> entries;
    for (const std::string& name : names) entries.push_back(open_definition(state, name));
    for (size_t i = 0; i < names.size(); ++i) {
        size_t asked = i % 100 == 99 ? (i * 37) % names.size() : i;  // now and then out of order
        ASSERT_EQ(reach_definition(state, names[asked]), entries[asked]) << names[asked];
    }
    EXPECT_EQ(state.errors.line_error, 0);
    EXPECT_EQ(reach_definition(state, "S05000"), nullptr);
    EXPECT_EQ(state.errors.line_error, ERR_PHASE);
}

}  // namespace
