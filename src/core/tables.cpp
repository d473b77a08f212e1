#include "core/tables.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint16_t DIRECTIVE = CLASS_DIRECTIVE;
constexpr uint16_t REGISTER = TOKEN_REGISTER;

}  // namespace

// clang-format off
constexpr OpcodeEntry opcode_table[OPCODE_TABLE_SIZE] = {
    {CLASS_ADC_SBC,  0x88,                      "ADC"},
    {CLASS_ADD,      0x80,                      "ADD"},
    {CLASS_LOGIC,    0xA0,                      "AND"},
    {CLASS_BIT,      0xCB40,                    "BIT"},
    {CLASS_CALL,     0xC4,                      "CALL"},
    {CLASS_IMPLIED,  0x3F,                      "CCF"},
    {CLASS_LOGIC,    0xB8,                      "CP"},
    {CLASS_IMPLIED,  0xEDA9,                    "CPD"},
    {CLASS_IMPLIED,  0xEDB9,                    "CPDR"},
    {CLASS_IMPLIED,  0xEDA1,                    "CPI"},
    {CLASS_IMPLIED,  0xEDB1,                    "CPIR"},
    {CLASS_IMPLIED,  0x2F,                      "CPL"},
    {CLASS_IMPLIED,  0x27,                      "DAA"},
    {DIRECTIVE,      DIRECTIVE_BYTES,           "DB"},
    {CLASS_INC_DEC,  0x05,                      "DEC"},
    {CLASS_IMPLIED,  0xF3,                      "DI"},
    {CLASS_DJNZ,     0x10,                      "DJNZ"},
    {DIRECTIVE,      DIRECTIVE_REVERSED_WORDS,  "DRW"},
    {DIRECTIVE,      DIRECTIVE_STORAGE,         "DS"},
    {DIRECTIVE,      DIRECTIVE_WORDS,           "DW"},
    {CLASS_IMPLIED,  0xFB,                      "EI"},
    {DIRECTIVE,      DIRECTIVE_END,             "END"},
    {DIRECTIVE,      DIRECTIVE_EQU,             "EQU"},
    {CLASS_EX,       0xE3,                      "EX"},
    {CLASS_IMPLIED,  0xD9,                      "EXX"},
    {DIRECTIVE,      DIRECTIVE_BYTES,           "FCB"},
    {DIRECTIVE,      DIRECTIVE_STRING,          "FCC"},
    {DIRECTIVE,      DIRECTIVE_STRING_HIGH_BIT, "FCCH"},
    {DIRECTIVE,      DIRECTIVE_STRING_ZERO,     "FCCZ"},
    {DIRECTIVE,      DIRECTIVE_WORDS,           "FDB"},
    {CLASS_IMPLIED,  0x76,                      "HALT"},
    {CLASS_IM,       0xED46,                    "IM"},
    {CLASS_IN,       0xDB00,                    "IN"},
    {CLASS_INC_DEC,  0x04,                      "INC"},
    {CLASS_IMPLIED,  0xEDAA,                    "IND"},
    {CLASS_IMPLIED,  0xEDBA,                    "INDR"},
    {CLASS_IMPLIED,  0xEDA2,                    "INI"},
    {CLASS_IMPLIED,  0xEDB2,                    "INIR"},
    {CLASS_JP,       0xC2,                      "JP"},
    {CLASS_JR,       0x20,                      "JR"},
    {CLASS_LD,       0x40,                      "LD"},
    {CLASS_IMPLIED,  0xEDA8,                    "LDD"},
    {CLASS_IMPLIED,  0xEDB8,                    "LDDR"},
    {CLASS_IMPLIED,  0xEDA0,                    "LDI"},
    {CLASS_IMPLIED,  0xEDB0,                    "LDIR"},
    {CLASS_IMPLIED,  0xED44,                    "NEG"},
    {CLASS_IMPLIED,  0x00,                      "NOP"},
    {CLASS_LOGIC,    0xB0,                      "OR"},
    {DIRECTIVE,      DIRECTIVE_ORG,             "ORG"},
    {CLASS_IMPLIED,  0xEDBB,                    "OTDR"},
    {CLASS_IMPLIED,  0xEDB3,                    "OTIR"},
    {CLASS_OUT,      0xD300,                    "OUT"},
    {CLASS_IMPLIED,  0xEDAB,                    "OUTD"},
    {CLASS_IMPLIED,  0xEDA3,                    "OUTI"},
    {DIRECTIVE,      DIRECTIVE_PAGE,            "PAGE"},
    {CLASS_PUSH_POP, 0xC1,                      "POP"},
    {CLASS_PUSH_POP, 0xC5,                      "PUSH"},
    {DIRECTIVE,      DIRECTIVE_REVERSED_WORDS,  "RDB"},
    {CLASS_BIT,      0xCB80,                    "RES"},
    {CLASS_RET,      0xC0,                      "RET"},
    {CLASS_IMPLIED,  0xED4D,                    "RETI"},
    {CLASS_IMPLIED,  0xED45,                    "RETN"},
    {CLASS_SHIFT,    0xCB10,                    "RL"},
    {CLASS_IMPLIED,  0x17,                      "RLA"},
    {CLASS_SHIFT,    0xCB00,                    "RLC"},
    {CLASS_IMPLIED,  0x07,                      "RLCA"},
    {CLASS_IMPLIED,  0xED6F,                    "RLD"},
    {DIRECTIVE,      DIRECTIVE_STORAGE,         "RMB"},
    {CLASS_SHIFT,    0xCB18,                    "RR"},
    {CLASS_IMPLIED,  0x1F,                      "RRA"},
    {CLASS_SHIFT,    0xCB08,                    "RRC"},
    {CLASS_IMPLIED,  0x0F,                      "RRCA"},
    {CLASS_IMPLIED,  0xED67,                    "RRD"},
    {CLASS_RST,      0xC7,                      "RST"},
    {CLASS_ADC_SBC,  0x98,                      "SBC"},
    {CLASS_IMPLIED,  0x37,                      "SCF"},
    {CLASS_BIT,      0xCBC0,                    "SET"},
    {CLASS_SHIFT,    0xCB20,                    "SLA"},
    {CLASS_SHIFT,    0xCB28,                    "SRA"},
    {CLASS_SHIFT,    0xCB38,                    "SRL"},
    {DIRECTIVE,      DIRECTIVE_STRING,          "STR"},
    {DIRECTIVE,      DIRECTIVE_STRING_HIGH_BIT, "STRH"},
    {DIRECTIVE,      DIRECTIVE_STRING_ZERO,     "STRZ"},
    {CLASS_LOGIC,    0x90,                      "SUB"},
    {DIRECTIVE,      DIRECTIVE_TITLE,           "TITLE"},
    {CLASS_LOGIC,    0xA8,                      "XOR"},
};

constexpr RegisterEntry register_table[REGISTER_TABLE_SIZE] = {
    {REGISTER, REG_A,   "A"},
    {REGISTER, REG_AF,  "AF"},
    {REGISTER, REG_B,   "B"},
    {REGISTER, REG_BC,  "BC"},
    {REGISTER, REG_C,   "C"},
    {REGISTER, REG_D,   "D"},
    {REGISTER, REG_DE,  "DE"},
    {REGISTER, REG_E,   "E"},
    {REGISTER, REG_H,   "H"},
    {REGISTER, REG_HL,  "HL"},
    {REGISTER, REG_I,   "I"},
    {REGISTER, REG_IX,  "IX"},
    {REGISTER, REG_IY,  "IY"},
    {REGISTER, REG_L,   "L"},
    {REGISTER, COND_M,  "M"},
    {REGISTER, COND_NC, "NC"},
    {REGISTER, COND_NZ, "NZ"},
    {REGISTER, COND_P,  "P"},
    {REGISTER, COND_PE, "PE"},
    {REGISTER, COND_PO, "PO"},
    {REGISTER, REG_R,   "R"},
    {REGISTER, REG_SP,  "SP"},
    {REGISTER, COND_Z,  "Z"},
};

// clang-format on

constexpr uint16_t im_mode_table[3] = {0x00, 0x10, 0x18};

namespace {

// Longest name in a table: a longer key cannot be in it, which spares the
// search for most symbol names.
template <typename Row, size_t N>
constexpr size_t longest_name(const Row (&table)[N]) {
    size_t longest = 0;
    for (const Row& row : table) {
        size_t length = 0;
        while (length < sizeof row.name && row.name[length] != 0) ++length;
        if (length > longest) longest = length;
    }
    return longest;
}

constexpr size_t LONGEST_MNEMONIC = longest_name(opcode_table);
constexpr size_t LONGEST_REGISTER = longest_name(register_table);
static_assert(LONGEST_MNEMONIC <= 8 && LONGEST_REGISTER <= 8, "a name must fit in one word");

// A name of up to eight bytes as one number, its first byte lowest. A lookup
// reads a zero byte in a key as its end, so nothing after one is part of the
// number.
constexpr uint64_t packed_name(std::string_view name) {
    uint64_t packed = 0;
    for (size_t i = 0; i < name.size() && name[i] != 0; ++i) {
        packed |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
    }
    return packed;
}

// A multiplicative hash of the packed name, chosen at compile time so that no two
// rows of a table share a slot. A slot holds its row's index plus one (0: no
// row); a key is then found by one multiplication and one comparison of its
// packed form with the row's, which is exactly the comparison of the names,
// since no row name holds a zero byte.
// The bytes at p as a number, the first lowest (n is 2 or 4).
uint64_t load_low_first(const char* p, size_t n) {
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word = 0;
        std::memcpy(&word, p, n);
        value = word;
    } else {
        for (size_t i = 0; i < n; ++i) value |= uint64_t{static_cast<uint8_t>(p[i])} << (8 * i);
    }
    return value;
}

// packed_name for a key looked up at run time, of at most eight bytes: two
// loads that may overlap (the bytes they share are the same), then the cut at a
// zero byte.
uint64_t packed_key(std::string_view name) {
    const char* p = name.data();
    size_t n = name.size();
    uint64_t packed = 0;
    if (n >= 4) {
        packed = load_low_first(p, 4) | load_low_first(p + n - 4, 4) << (8 * (n - 4));
    } else if (n >= 2) {
        packed = load_low_first(p, 2) | load_low_first(p + n - 2, 2) << (8 * (n - 2));
    } else if (n == 1) {
        packed = static_cast<uint8_t>(p[0]);
    }
    // The high bit of the lowest zero byte is found exactly (the bytes past n are
    // zero too); everything below that bit is kept, which drops the bytes from the
    // zero byte on. With no zero byte the mask keeps all.
    uint64_t zero_bytes = (packed - 0x0101010101010101) & ~packed & 0x8080808080808080;
    return packed & ((zero_bytes & (0 - zero_bytes)) - 1);
}

template <size_t ROWS, unsigned SLOT_BITS>
struct HashIndex {
    uint64_t multiplier = 0;  // 0 when no multiplier without collisions was found
    uint8_t slot_row[size_t{1} << SLOT_BITS] = {};
    uint64_t row_key[ROWS] = {};

    constexpr size_t slot(uint64_t key) const {
        return static_cast<size_t>((key * multiplier) >> (64 - SLOT_BITS));
    }
};

// Odd multipliers with well-mixed bits, one per attempt (the splitmix64 sequence).
constexpr uint64_t candidate_multiplier(uint64_t attempt) {
    uint64_t x = attempt + 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return (x ^ (x >> 31)) | 1;
}

template <unsigned SLOT_BITS, typename Row, size_t N>
constexpr HashIndex<N, SLOT_BITS> build_hash_index(const Row (&table)[N]) {
    static_assert(N < 255, "a slot holds a row index in one byte");
    for (uint64_t attempt = 0; attempt < 10000; ++attempt) {
        HashIndex<N, SLOT_BITS> index{};
        index.multiplier = candidate_multiplier(attempt);
        bool collision = false;
        for (size_t row = 0; row < N && !collision; ++row) {
            index.row_key[row] = packed_name(table[row].name);
            size_t slot = index.slot(index.row_key[row]);
            collision = index.slot_row[slot] != 0;
            index.slot_row[slot] = static_cast<uint8_t>(row + 1);
        }
        if (!collision) return index;
    }
    return {};
}

constexpr auto OPCODE_INDEX = build_hash_index<10>(opcode_table);
constexpr auto REGISTER_INDEX = build_hash_index<6>(register_table);
static_assert(OPCODE_INDEX.multiplier != 0, "no two mnemonics may share a slot");
static_assert(REGISTER_INDEX.multiplier != 0, "no two register names may share a slot");

template <typename Row, size_t N, unsigned SLOT_BITS>
const Row* find_packed(const Row (&table)[N], const HashIndex<N, SLOT_BITS>& index,
                       uint64_t packed) {
    unsigned row = index.slot_row[index.slot(packed)];
    if (row == 0 || index.row_key[row - 1] != packed) return nullptr;
    return &table[row - 1];
}

template <typename Row, size_t N, unsigned SLOT_BITS>
const Row* find_by_hash(const Row (&table)[N], const HashIndex<N, SLOT_BITS>& index,
                        std::string_view key) {
    return find_packed(table, index, packed_key(key));
}

}  // namespace

// A key longer than every name of the table cannot be in it; the others are
// found by the hash. Key bytes of 0x80 or more never equal a row's byte, so they
// never match.
const OpcodeEntry* lookup_opcode(std::string_view name) {
    if (name.size() > LONGEST_MNEMONIC) return nullptr;
    return find_by_hash(opcode_table, OPCODE_INDEX, name);
}

const OpcodeEntry* lookup_packed_opcode(uint64_t packed) {
    return find_packed(opcode_table, OPCODE_INDEX, packed);
}

const RegisterEntry* lookup_short_register(uint16_t packed) {
    static_assert(LONGEST_REGISTER <= 2, "every register name fits in two bytes");
    return find_packed(register_table, REGISTER_INDEX, packed);
}

const RegisterEntry* lookup_register(std::string_view name) {
    if (name.size() > LONGEST_REGISTER) return nullptr;
    return find_by_hash(register_table, REGISTER_INDEX, name);
}
