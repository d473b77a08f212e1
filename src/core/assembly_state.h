// The one record of assembler state, as one part per subsystem. Each part is
// written only by the functions of the subsystem named on it; any subsystem may
// read any part. Every operation takes the record by reference; nothing else is
// mutable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/output_file.h"
#include "core/shared_types.h"

struct OpcodeEntry;
struct SymbolEntry;
struct ReportState;

// The assembly's options: from the command line, or from ravlin::Options for an
// embedded run. Written by driver/command_line and driver/embedding.
struct AssemblyOptions {
    uint8_t case_sensitive = 0;
    uint8_t full_listing = 0;
    uint8_t intel_hex = 0;
    uint8_t quiet = 0;
    uint8_t symbol_listing = 0;
    int16_t page_length = 59;  // the p= value less one
    uint16_t page_width = 80;
};

// Passes and statements. Written by driver/.
struct DriverState {
    std::string source_path;
    // The source file's bytes, when read from a file: source_size of them, in
    // room for source_capacity.
    std::unique_ptr<char[]> source_bytes;
    size_t source_size = 0;
    size_t source_capacity = 0;
    OutputFile error_file;  // standard error, or memory
    int16_t pass_number = 0;
    uint16_t location_counter = 0;
    bool end_of_pass = false;
    std::string_view label_text;  // a slice of the source, or of label_storage
    std::string label_storage;
    std::string_view mnemonic_text;
    std::string mnemonic_storage;
    const OpcodeEntry* current_opcode = nullptr;
    // An embedded run's report, when one is asked for (driver/report).
    ReportState* report = nullptr;
};

// Error recording. Written by core/errors.
struct ErrorState {
    uint8_t line_error = 0;
    uint16_t error_count = 0;
    bool forward_reference = false;  // the statement used a value not settled in this pass
    bool expression_invalid = false;
    // The bytes of the line that line_error is about, [error_begin, error_end);
    // both 0 where that is the whole line.
    uint32_t error_begin = 0;
    uint32_t error_end = 0;
};

// Source line reader. Written by source/line_reader. The current line is the
// slice of source from line_start; its bytes end at line_end, found once when the
// line begins, and the bytes of it read so far end at source_position.
struct ReaderState {
    std::string_view source;
    size_t source_end = 0;  // the first Ctrl-Z, or the end of the source
    size_t source_position = 0;
    uint16_t line_state = READING_LINE;
    uint16_t pushed_char = 0;
    // line_end while a line is read and nothing is pushed back, else 0: the one
    // bound the fast path of next_char checks.
    size_t read_limit = 0;
    size_t line_start = 0;
    size_t line_end = 0;         // the line end (LF, or CR LF), a Ctrl-Z or the end
    size_t next_line_start = 0;  // past the line end
    size_t line_length = 0;      // bytes of the ended line before its line end
    // No line end follows: the source ends with the line.
    bool line_ends_source = false;
    uint16_t line_number = 0;
};

// The bytes of the current line, without its line end; known from the line's
// start, unlike line_text, which the listing takes once the line has ended.
inline std::string_view line_bytes(const ReaderState& reader) {
    return reader.source.substr(reader.line_start, reader.line_end - reader.line_start);
}

// Token scanner. Written by source/token_scanner.
// A symbol's value read by the scanner, and where its name stands in the line
// (bytes from the line's start, end excluded).
struct SymbolUse {
    const SymbolEntry* symbol = nullptr;
    uint32_t begin = 0;
    uint32_t end = 0;
};

struct ScannerState {
    Token current_token;
    bool token_pushed_back = false;
    bool inside_quotes = false;   // read by the reader: a ';' is then no comment
    std::string_view token_text;  // a slice of the source, or of token_storage
    std::string token_storage;
    std::vector<SymbolUse>* symbol_uses = nullptr;  // none: uses are not kept
};

// Expressions and operands. Written by expr/.
struct ExpressionState {
    unsigned expression_depth = 0;
    uint16_t operand_class = 0;
    uint16_t operand_value = 0;
};

inline constexpr uint16_t SYMBOL_PASS1 = 0x8000;
inline constexpr uint16_t SYMBOL_DEFINED = 0x0004;

// A name as a key of the table: its first eight bytes as one big-endian number
// (zero-filled) decide most comparisons at once. Names hold no zero bytes, so the
// number's order is the byte order of the names, a prefix sorting first.
struct SymbolKey {
    uint64_t prefix = 0;
    std::string_view name;
};

struct SymbolEntry {
    uint16_t flags = 0;  // 0 when just created
    uint16_t value = 0;
};

// An entry with its name, as the table holds it: the key's number, then where
// the name's bytes are and how many. 24 bytes, as a table of many thousands of
// names costs a page of memory for every 170 of them.
struct SymbolRecord {
    uint64_t prefix = 0;
    const char* text = nullptr;
    uint32_t size = 0;
    SymbolEntry entry;
    std::string_view name() const { return std::string_view(text, size); }
};
static_assert(sizeof(SymbolRecord) == 24);

// Storage for the symbol table's entries, nodes and names, which are never
// freed before the run ends: handed out in order from blocks that go together
// with the table. Allocating is a few instructions inline; a block runs out
// only now and then.
struct SymbolArena {
    struct Block {
        Block* previous;
    };
    static constexpr size_t FIRST_BLOCK_SIZE = 4096;
    static constexpr size_t LARGEST_BLOCK_SIZE = 65536;
    Block* last_block = nullptr;
    char* next = nullptr;  // the first free byte of the last block
    size_t left = 0;       // free bytes from next on
    size_t next_block_size = FIRST_BLOCK_SIZE;

    SymbolArena() = default;
    SymbolArena(const SymbolArena&) = delete;
    SymbolArena& operator=(const SymbolArena&) = delete;
    ~SymbolArena() {
        while (last_block != nullptr) {
            Block* previous = last_block->previous;
            ::operator delete(last_block);
            last_block = previous;
        }
    }
};

// A block big enough for size bytes at the given alignment, of at least the
// next block size, which doubles up to LARGEST_BLOCK_SIZE. Throws std::bad_alloc
// when there is no memory for it.
inline void add_arena_block(SymbolArena& arena, size_t size, size_t alignment) {
    constexpr size_t HEADER = sizeof(SymbolArena::Block);
    if (size > SIZE_MAX / 2 - HEADER - alignment) throw std::bad_alloc();
    size_t bytes = HEADER + size + alignment;
    if (bytes < arena.next_block_size) bytes = arena.next_block_size;
    auto* block = static_cast<SymbolArena::Block*>(::operator new(bytes));
    block->previous = arena.last_block;
    arena.last_block = block;
    arena.next = reinterpret_cast<char*>(block) + HEADER;
    arena.left = bytes - HEADER;
    if (arena.next_block_size < SymbolArena::LARGEST_BLOCK_SIZE) arena.next_block_size *= 2;
}

// size bytes at an alignment that is a power of two.
inline void* allocate_from_arena(SymbolArena& arena, size_t size, size_t alignment) {
    size_t skip = (0 - reinterpret_cast<uintptr_t>(arena.next)) & (alignment - 1);
    if (size + skip > arena.left) {
        add_arena_block(arena, size, alignment);
        skip = (0 - reinterpret_cast<uintptr_t>(arena.next)) & (alignment - 1);
    }
    char* allocated = arena.next + skip;
    arena.next = allocated + size;
    arena.left -= skip + size;
    return allocated;
}

// The table's order is a B-tree of entry numbers. Leaves hold the numbers in
// name order and are chained in that order; a branch holds its children and,
// between each two, the number of the first entry under the right one. Nodes
// are never emptied, and the first entry of a node made by a split stays its
// first, so that a separator is always the first entry of its right side.
struct SymbolLeaf {
    static constexpr uint32_t CAPACITY = 61;  // a leaf is 256 bytes
    uint32_t count = 0;
    uint32_t numbers[CAPACITY];
    SymbolLeaf* next = nullptr;
};

struct SymbolBranch;
union SymbolNode {
    SymbolBranch* branch;
    SymbolLeaf* leaf;  // on the lowest level
};

struct SymbolBranch {
    static constexpr uint32_t CAPACITY = 63;  // separators; one child more
    uint32_t count = 0;
    uint32_t separators[CAPACITY];
    SymbolNode children[CAPACITY + 1];
};

// The symbol table. Written by symbols/.
//
// Names are ordered byte by byte as unsigned values (a prefix sorts first). The
// table is a balanced tree, so names defined in ascending order cost no more
// than any other order.
struct SymbolTable {
    SymbolArena arena;
    // The entries by number, which is the order they were created in, in
    // blocks of ENTRIES_PER_BLOCK from the arena. Entries never move.
    static constexpr unsigned BLOCK_BITS = 9;
    static constexpr uint32_t ENTRIES_PER_BLOCK = uint32_t{1} << BLOCK_BITS;
    std::vector<SymbolRecord*> entry_blocks;
    uint32_t entry_count = 0;
    // The tree: height 0 while the table is empty, 1 while its root is a leaf.
    SymbolNode root{};
    unsigned height = 0;
    SymbolLeaf* first_leaf = nullptr;
    SymbolLeaf* last_leaf = nullptr;  // holds the highest name
    // The highest name's first eight bytes as its key's number: a name whose
    // number is greater is above every name of the table.
    uint64_t highest_prefix = 0;
    // Entries that may be created before the table counts as full.
    size_t capacity = SIZE_MAX;
    bool overflowed = false;  // the table could not grow: the run must end
    // Entries defined or looked up lately, each in a slot chosen by a hash of
    // its name: a reference is most often to a name used or defined a little
    // before it. A slot may hold any entry, so its name is compared before it
    // is taken. Kept only once the source has looked a name up; a source of
    // EQUs alone never does.
    static constexpr unsigned RECENT_SLOT_BITS = 8;
    std::array<SymbolRecord*, size_t{1} << RECENT_SLOT_BITS> recent{};
    bool names_looked_up = false;
    // Where the next name is likely to go: sources often define names in
    // ascending order (above the highest, in last_leaf), or as several
    // ascending runs (labels and EQUs, say) side by side: the place in a leaf
    // of the entry added last below the highest. A later split may have moved
    // it, so it is only a guess, checked against the names on both sides.
    SymbolLeaf* inner_leaf = nullptr;
    uint32_t inner_place = 0;
    // Pass 2 meets the definitions in the order pass 1 created their entries, so
    // the entry after the last one defined is usually the next one asked for.
    uint32_t expected_definition = 0;
    std::string folded_name;  // a name given in lower case, folded for the search
};

// Bytes of code_buffer that are always there: more than any instruction needs.
inline constexpr size_t MIN_CODE_BYTES = 16;

// What a directive asks of the other subsystems. The driver hands each request
// to its owner once the statement is done, before the line is listed.
struct DirectiveRequests {
    bool new_origin = false;  // ORG, DS: the location counter continues at origin
    uint16_t origin = 0;
    bool end_of_source = false;        // END
    bool start_address_given = false;  // END's operand, in pass 2
    uint16_t start_address = 0;
    bool page_break = false;   // PAGE
    bool title_given = false;  // TITLE; an empty title clears it
    std::string title;
};

// The statement's bytes and what the listing shows for it. Written by z80/.
struct CodeState {
    std::vector<uint8_t> code_buffer = std::vector<uint8_t>(MIN_CODE_BYTES, 0);
    size_t code_length = 0;  // a directive may produce any number of bytes
    uint16_t listing_address = 0;
    bool line_listable = true;     // cleared by PAGE and TITLE
    bool value_truncated = false;  // a value did not fit its byte: only its low byte went in
    DirectiveRequests requests;
};

// Listing pages and the symbol-table layout. Written by output/listing.
struct ListingState {
    OutputFile listing_file;
    std::string title_text;
    bool new_page_pending = true;
    uint16_t lines_left = 59;
    uint16_t page_number = 0;
    uint16_t symbol_column = 0;
};

// The pending object record. Written by output/object_writer.
struct ObjectState {
    OutputFile object_file;
    uint8_t record_data[32] = {};
    uint16_t record_count = 0;
    uint16_t record_address = 0;
};

struct AssemblyState {
    AssemblyOptions options;
    DriverState driver;
    ErrorState errors;
    ReaderState reader;
    ScannerState scanner;
    ExpressionState expression;
    SymbolTable symbols;
    CodeState code;
    ListingState listing;
    ObjectState object;
};
