#include "symbols/symbol_tree.h"

#include <algorithm>
#include <new>

namespace {

template <typename Node>
Node* new_node(SymbolTable& table) {
    return new (allocate_from_arena(table.arena, sizeof(Node), alignof(Node))) Node;
}

// The child a name belongs under: the first whose separator is above it.
uint32_t child_for(const SymbolTable& table, const SymbolBranch& branch, const SymbolKey& key) {
    auto key_before = [&table](const SymbolKey& name, uint32_t number) {
        return name_before(name, key_of(numbered_entry(table, number)));
    };
    const uint32_t* separators = branch.separators;
    return static_cast<uint32_t>(
        std::upper_bound(separators, separators + branch.count, key, key_before) - separators);
}

// The first place in the leaf whose name is not below key.
uint32_t place_in_leaf(const SymbolTable& table, const SymbolLeaf& leaf, const SymbolKey& key) {
    auto entry_before = [&table](uint32_t number, const SymbolKey& name) {
        return name_before(key_of(numbered_entry(table, number)), name);
    };
    return static_cast<uint32_t>(
        std::lower_bound(leaf.numbers, leaf.numbers + leaf.count, key, entry_before) -
        leaf.numbers);
}

// Where a full node of capacity items, given one more, is cut: all stay but
// the new one when ascending names go on past it, otherwise the halves.
uint32_t split_point(uint32_t capacity, bool keep_all) {
    return keep_all ? capacity : (capacity + 1) / 2;
}

// Whether a full leaf keeps its names and the new one takes a leaf of its own:
// at its end, when the leaf after it (if any) holds half of what it can. Names
// that go on ascending there fill the new leaf; but one that came below the new
// leaf's first would end the full leaf again, and a run of names each below
// the one before would take a leaf of one name for every name.
bool leaf_keeps_all(const TreePlace& place) {
    const SymbolLeaf* next = place.leaf->next;
    return place.place == SymbolLeaf::CAPACITY &&
           (next == nullptr || next->count > SymbolLeaf::CAPACITY / 2);
}

// What a split hands up to the branch above: the separator, and the new node
// right of it.
struct SplitOff {
    uint32_t separator;
    SymbolNode right;
};

SplitOff split_leaf(SymbolTable& table, TreePlace& place, uint32_t number, SymbolLeaf* right) {
    constexpr uint32_t CAPACITY = SymbolLeaf::CAPACITY;
    SymbolLeaf* left = place.leaf;
    uint32_t cut = split_point(CAPACITY, leaf_keeps_all(place));
    uint32_t all[CAPACITY + 1];
    std::copy_n(left->numbers, place.place, all);
    all[place.place] = number;
    std::copy(left->numbers + place.place, left->numbers + CAPACITY, all + place.place + 1);
    std::copy_n(all, cut, left->numbers);
    left->count = cut;
    std::copy(all + cut, all + CAPACITY + 1, right->numbers);
    right->count = CAPACITY + 1 - cut;
    right->next = left->next;
    left->next = right;
    if (table.last_leaf == left) table.last_leaf = right;
    if (place.place >= cut) {
        place.leaf = right;
        place.place -= cut;
    }
    return SplitOff{right->numbers[0], SymbolNode{.leaf = right}};
}

// Puts what a split handed up into the branch, after the child at; a full
// branch is split in turn, its middle separator going up. Only a branch that
// holds the highest name keeps all its children, the new one going alone into a
// branch of its own: one elsewhere would be left with one child for as long as
// names come below it.
SplitOff split_branch(SymbolBranch& left, uint32_t at, SplitOff up, SymbolBranch* right,
                      bool highest) {
    constexpr uint32_t CAPACITY = SymbolBranch::CAPACITY;
    uint32_t separators[CAPACITY + 1];
    SymbolNode children[CAPACITY + 2];
    std::copy_n(left.separators, at, separators);
    separators[at] = up.separator;
    std::copy(left.separators + at, left.separators + CAPACITY, separators + at + 1);
    std::copy_n(left.children, at + 1, children);
    children[at + 1] = up.right;
    std::copy(left.children + at + 1, left.children + CAPACITY + 1, children + at + 2);
    uint32_t cut = split_point(CAPACITY, highest);
    std::copy_n(separators, cut, left.separators);
    std::copy_n(children, cut + 1, left.children);
    left.count = cut;
    std::copy(separators + cut + 1, separators + CAPACITY + 1, right->separators);
    std::copy(children + cut + 1, children + CAPACITY + 2, right->children);
    right->count = CAPACITY - cut;
    return SplitOff{separators[cut], SymbolNode{.branch = right}};
}

void add_to_branch(SymbolBranch& branch, uint32_t at, SplitOff up) {
    std::copy_backward(branch.separators + at, branch.separators + branch.count,
                       branch.separators + branch.count + 1);
    branch.separators[at] = up.separator;
    std::copy_backward(branch.children + at + 1, branch.children + branch.count + 1,
                       branch.children + branch.count + 2);
    branch.children[at + 1] = up.right;
    ++branch.count;
}

}  // namespace

void search_tree(const SymbolTable& table, const SymbolKey& key, TreePlace& place) {
    SymbolNode node = table.root;
    for (unsigned level = 0; level + 1 < table.height; ++level) {
        SymbolBranch* branch = node.branch;
        uint32_t child = child_for(table, *branch, key);
        place.branches[level] = branch;
        place.children[level] = child;
        node = branch->children[child];
    }
    place.leaf = node.leaf;
    place.place = place_in_leaf(table, *place.leaf, key);
    place.found = place.place < place.leaf->count &&
                  same_name(key_of(numbered_entry(table, place.leaf->numbers[place.place])), key);
}

void plant_tree(SymbolTable& table) {
    SymbolLeaf* leaf = new_node<SymbolLeaf>(table);
    table.root.leaf = leaf;
    table.height = 1;
    table.first_leaf = leaf;
    table.last_leaf = leaf;
}

void add_to_tree(SymbolTable& table, TreePlace& place, uint32_t number) {
    if (place.leaf->count < SymbolLeaf::CAPACITY) {
        add_to_leaf(*place.leaf, place.place, number);
        return;
    }
    // The full nodes from the leaf up, each of which splits; a new root when
    // they reach the top.
    unsigned levels = table.height - 1;
    unsigned full_branches = 0;
    while (full_branches < levels &&
           place.branches[levels - 1 - full_branches]->count == SymbolBranch::CAPACITY) {
        ++full_branches;
    }
    bool new_root = full_branches == levels;
    if (new_root && levels == TreePlace::MAX_BRANCH_LEVELS) throw std::bad_alloc();
    SymbolLeaf* right_leaf = new_node<SymbolLeaf>(table);
    SymbolBranch* new_branches[TreePlace::MAX_BRANCH_LEVELS + 1];
    for (unsigned i = 0; i < full_branches + new_root; ++i) {
        new_branches[i] = new_node<SymbolBranch>(table);
    }

    bool highest = above_highest(table, place);
    SplitOff up = split_leaf(table, place, number, right_leaf);
    for (unsigned i = 0; i < full_branches; ++i) {
        unsigned level = levels - 1 - i;
        up = split_branch(*place.branches[level], place.children[level], up, new_branches[i],
                          highest);
    }
    if (!new_root) {
        unsigned level = levels - 1 - full_branches;
        add_to_branch(*place.branches[level], place.children[level], up);
        return;
    }
    SymbolBranch* root = new_branches[full_branches];
    root->count = 1;
    root->separators[0] = up.separator;
    root->children[0] = table.root;
    root->children[1] = up.right;
    table.root.branch = root;
    ++table.height;
}
