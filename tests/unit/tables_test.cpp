// The opcode and register tables and their lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables.h"

namespace {

struct OpcodeRow {
    const char* name;
    uint16_t class_word;
    uint16_t opcode_word;
};

// The vocabulary as the assembler's users know it: every mnemonic with its class
// and base opcode, every directive with its number, in name order.
constexpr OpcodeRow kOpcodes[] = {
    {"ADC", 14, 0x88},      {"ADD", 15, 0x80},      {"AND", 13, 0xA0},     {"BIT", 11, 0xCB40},
    {"CALL", 6, 0xC4},      {"CCF", 0, 0x3F},       {"CP", 13, 0xB8},      {"CPD", 0, 0xEDA9},
    {"CPDR", 0, 0xEDB9},    {"CPI", 0, 0xEDA1},     {"CPIR", 0, 0xEDB1},   {"CPL", 0, 0x2F},
    {"DAA", 0, 0x27},       {"DB", 0x100, 1},       {"DEC", 12, 0x05},     {"DI", 0, 0xF3},
    {"DJNZ", 8, 0x10},      {"DRW", 0x100, 4},      {"DS", 0x100, 2},      {"DW", 0x100, 3},
    {"EI", 0, 0xFB},        {"END", 0x100, 8},      {"EQU", 0x100, 9},     {"EX", 16, 0xE3},
    {"EXX", 0, 0xD9},       {"FCB", 0x100, 1},      {"FCC", 0x100, 5},     {"FCCH", 0x100, 6},
    {"FCCZ", 0x100, 7},     {"FDB", 0x100, 3},      {"HALT", 0, 0x76},     {"IM", 1, 0xED46},
    {"IN", 4, 0xDB00},      {"INC", 12, 0x04},      {"IND", 0, 0xEDAA},    {"INDR", 0, 0xEDBA},
    {"INI", 0, 0xEDA2},     {"INIR", 0, 0xEDB2},    {"JP", 7, 0xC2},       {"JR", 9, 0x20},
    {"LD", 18, 0x40},       {"LDD", 0, 0xEDA8},     {"LDDR", 0, 0xEDB8},   {"LDI", 0, 0xEDA0},
    {"LDIR", 0, 0xEDB0},    {"NEG", 0, 0xED44},     {"NOP", 0, 0x00},      {"OR", 13, 0xB0},
    {"ORG", 0x100, 10},     {"OTDR", 0, 0xEDBB},    {"OTIR", 0, 0xEDB3},   {"OUT", 3, 0xD300},
    {"OUTD", 0, 0xEDAB},    {"OUTI", 0, 0xEDA3},    {"PAGE", 0x100, 11},   {"POP", 17, 0xC1},
    {"PUSH", 17, 0xC5},     {"RDB", 0x100, 4},      {"RES", 11, 0xCB80},   {"RET", 5, 0xC0},
    {"RETI", 0, 0xED4D},    {"RETN", 0, 0xED45},    {"RL", 10, 0xCB10},    {"RLA", 0, 0x17},
    {"RLC", 10, 0xCB00},    {"RLCA", 0, 0x07},      {"RLD", 0, 0xED6F},    {"RMB", 0x100, 2},
    {"RR", 10, 0xCB18},     {"RRA", 0, 0x1F},       {"RRC", 10, 0xCB08},   {"RRCA", 0, 0x0F},
    {"RRD", 0, 0xED67},     {"RST", 2, 0xC7},       {"SBC", 14, 0x98},     {"SCF", 0, 0x37},
    {"SET", 11, 0xCBC0},    {"SLA", 10, 0xCB20},    {"SRA", 10, 0xCB28},   {"SRL", 10, 0xCB38},
    {"STR", 0x100, 5},      {"STRH", 0x100, 6},     {"STRZ", 0x100, 7},    {"SUB", 13, 0x90},
    {"TITLE", 0x100, 12},   {"XOR", 13, 0xA8},
};

struct RegisterRow {
    const char* name;
    uint16_t code;
};

constexpr RegisterRow kRegisters[] = {
    {"A", 7},   {"AF", 22}, {"B", 0},   {"BC", 16}, {"C", 1},   {"D", 2},  {"DE", 18}, {"E", 3},
    {"H", 4},   {"HL", 20}, {"I", 56},  {"IX", 28}, {"IY", 36}, {"L", 5},  {"M", 15},  {"NC", 10},
    {"NZ", 8},  {"P", 14},  {"PE", 13}, {"PO", 12}, {"R", 57},  {"SP", 38}, {"Z", 9},
};

// A plain linear search over the lists above: the reference for the lookups.
const OpcodeRow* reference_opcode(std::string_view key) {
    for (const OpcodeRow& row : kOpcodes) {
        if (key == row.name) return &row;
    }
    return nullptr;
}

const RegisterRow* reference_register(std::string_view key) {
    for (const RegisterRow& row : kRegisters) {
        if (key == row.name) return &row;
    }
    return nullptr;
}

TEST(Tables, SizesAreEightySixAndTwentyThreeRows) {
    EXPECT_EQ(std::size(opcode_table), 86u);
    EXPECT_EQ(std::size(register_table), 23u);
    EXPECT_EQ(std::size(kOpcodes), 86u);
    EXPECT_EQ(std::size(kRegisters), 23u);
}

TEST(Tables, OpcodeTableHoldsEveryRowInOrder) {
    for (size_t i = 0; i < std::size(kOpcodes); ++i) {
        SCOPED_TRACE(kOpcodes[i].name);
        EXPECT_STREQ(opcode_table[i].name, kOpcodes[i].name);
        EXPECT_EQ(opcode_table[i].class_word, kOpcodes[i].class_word);
        EXPECT_EQ(opcode_table[i].opcode_word, kOpcodes[i].opcode_word);
    }
}

TEST(Tables, RegisterTableHoldsEveryRowInOrder) {
    for (size_t i = 0; i < std::size(kRegisters); ++i) {
        SCOPED_TRACE(kRegisters[i].name);
        EXPECT_STREQ(register_table[i].name, kRegisters[i].name);
        EXPECT_EQ(register_table[i].register_code, kRegisters[i].code);
        EXPECT_EQ(register_table[i].kind_word, 5u) << "every register name scans as TOKEN_REGISTER";
    }
}

TEST(Tables, NamesAreNulTerminatedWithinTheirSixBytes) {
    for (const OpcodeEntry& row : opcode_table) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(std::memchr(row.name, 0, sizeof row.name), nullptr);
        for (size_t i = std::strlen(row.name); i < sizeof row.name; ++i) EXPECT_EQ(row.name[i], 0);
    }
    for (const RegisterEntry& row : register_table) {
        SCOPED_TRACE(row.name);
        for (size_t i = std::strlen(row.name); i < sizeof row.name; ++i) EXPECT_EQ(row.name[i], 0);
    }
}

TEST(Tables, BothTablesAreStrictlySortedInByteOrder) {
    for (size_t i = 1; i < std::size(opcode_table); ++i) {
        SCOPED_TRACE(opcode_table[i].name);
        EXPECT_LT(std::string_view(opcode_table[i - 1].name), std::string_view(opcode_table[i].name));
    }
    for (size_t i = 1; i < std::size(register_table); ++i) {
        SCOPED_TRACE(register_table[i].name);
        EXPECT_LT(std::string_view(register_table[i - 1].name),
                  std::string_view(register_table[i].name));
    }
}

TEST(Tables, EveryRowIsFoundAsItself) {
    for (const OpcodeEntry& row : opcode_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_opcode(row.name), &row);
    }
    for (const RegisterEntry& row : register_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_register(row.name), &row);
    }
}

// The search ends for every range length, odd and even, and finds exactly the
// rows inside the range: the shared search is run over every leading stretch of
// the opcode table.
TEST(Tables, SearchOverEveryLeadingRangeFindsOnlyTheRowsInIt) {
    for (size_t n = 1; n <= std::size(opcode_table); ++n) {
        SCOPED_TRACE("rows: " + std::to_string(n));
        for (size_t i = 0; i < std::size(opcode_table); ++i) {
            const OpcodeEntry* found =
                search_table(opcode_table, opcode_table + n, std::string_view(opcode_table[i].name));
            EXPECT_EQ(found, i < n ? &opcode_table[i] : nullptr) << opcode_table[i].name;
        }
    }
}

TEST(Tables, FirstAndLastRowsAreFound) {
    ASSERT_NE(lookup_opcode("ADC"), nullptr);
    EXPECT_EQ(lookup_opcode("ADC"), &opcode_table[0]);
    EXPECT_EQ(lookup_opcode("XOR"), &opcode_table[85]);
    EXPECT_EQ(lookup_register("A"), &register_table[0]);
    EXPECT_EQ(lookup_register("Z"), &register_table[22]);
}

struct KeyCase {
    const char* label;
    std::string key;
    bool opcode_row = false;    // the key names a row of the opcode table
    bool register_row = false;  // the key names a row of the register table
};

// Keys that are not names of the table: each must come back as none, and must
// not disturb the search (no crash, no neighbouring row).
TEST(Tables, KeysThatAreNoRowAreNotFound) {
    const KeyCase cases[] = {
        {"empty", ""},
        {"extension of LD", "LDX"},
        {"extension of IX", "IXH"},
        {"extension of XOR, past the end", "XORX"},
        {"before the first row", "AA"},
        {"after the last row", "ZZZ"},
        {"lower case ld", "ld"},
        {"lower case nop", "nop"},
        {"mixed case Ld", "Ld"},
        {"lower case hl", "hl"},
        {"lower case a", "a"},
        {"register name in the opcode table", "A", false, true},
        {"register pair in the opcode table", "HL", false, true},
        {"mnemonic in the register table", "LD", true, false},
        {"directive in the register table", "EQU", true, false},
        {"byte 0x80 alone", "\x80"},
        {"byte 0xFF alone", "\xFF"},
        {"LD with a high byte", "LD\x80"},
        {"NOP with a high byte", "NOP\xC1"},
        {"high byte then a name", "\xC1" "DC"},
        {"high byte inside", "X\xD2R"},
        {"A with a high byte", "A\x80"},
        {"longer than any row", "TITLEXYZ"},
        {"SLL is undocumented", "SLL"},
        {"IXL is no register", "IXL"},
        {"AF' is no register name", "AF'"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(lookup_opcode(c.key) != nullptr, c.opcode_row);
        EXPECT_EQ(lookup_register(c.key) != nullptr, c.register_row);
    }
}

// Every key near a row name (one character more, one less, the last one changed)
// gives exactly what a linear search of the name lists gives.
TEST(Tables, KeysNearEveryNameMatchALinearSearch) {
    auto variants = [](const std::string& name) {
        std::vector<std::string> keys;
        const char extra[] = {'A', 'Z', '0', 'R', 'X', '\x7F', '\x80', '\xFE'};
        for (char ch : extra) keys.push_back(name + ch);
        keys.push_back(name.substr(0, name.size() - 1));
        for (int delta : {-1, 1}) {
            std::string changed = name;
            changed.back() = static_cast<char>(changed.back() + delta);
            keys.push_back(changed);
        }
        keys.push_back(std::string(1, static_cast<char>(name[0] | 0x80)) + name.substr(1));
        return keys;
    };
    for (const OpcodeRow& row : kOpcodes) {
        for (const std::string& key : variants(row.name)) {
            SCOPED_TRACE("opcode key '" + key + "'");
            const OpcodeRow* want = reference_opcode(key);
            const OpcodeEntry* got = lookup_opcode(key);
            if (want == nullptr) {
                EXPECT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_STREQ(got->name, want->name);
            }
        }
    }
    for (const RegisterRow& row : kRegisters) {
        for (const std::string& key : variants(row.name)) {
            SCOPED_TRACE("register key '" + key + "'");
            const RegisterRow* want = reference_register(key);
            const RegisterEntry* got = lookup_register(key);
            if (want == nullptr) {
                EXPECT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_STREQ(got->name, want->name);
            }
        }
    }
}

// Every key of one or two bytes (none of them zero), and every three letters:
// the hash must find exactly the rows a linear search finds, and no key that
// merely shares a row's slot.
TEST(Tables, EveryShortKeyMatchesALinearSearch) {
    std::vector<std::string> keys;
    for (int a = 1; a < 256; ++a) {
        keys.emplace_back(1, static_cast<char>(a));
        for (int b = 1; b < 256; ++b) keys.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    for (char a = 'A'; a <= 'Z'; ++a) {
        for (char b = 'A'; b <= 'Z'; ++b) {
            for (char c = 'A'; c <= 'Z'; ++c) keys.push_back({a, b, c});
        }
    }
    size_t opcodes_found = 0;
    size_t registers_found = 0;
    for (const std::string& key : keys) {
        const OpcodeRow* want_opcode = reference_opcode(key);
        const OpcodeEntry* got_opcode = lookup_opcode(key);
        ASSERT_EQ(got_opcode != nullptr, want_opcode != nullptr) << "opcode key '" << key << "'";
        if (got_opcode != nullptr) {
            EXPECT_STREQ(got_opcode->name, want_opcode->name);
            ++opcodes_found;
        }
        const RegisterRow* want_register = reference_register(key);
        const RegisterEntry* got_register = lookup_register(key);
        ASSERT_EQ(got_register != nullptr, want_register != nullptr) << "register key '" << key << "'";
        if (got_register != nullptr) {
            EXPECT_STREQ(got_register->name, want_register->name);
            ++registers_found;
        }
    }
    // Every opcode of up to three letters, and every register name.
    EXPECT_EQ(opcodes_found, 62u);
    EXPECT_EQ(registers_found, std::size(kRegisters));
}

// The comparison of names reads a zero byte in a key as the key's end: what
// follows it is ignored, as long as the whole key is no longer than the table's
// longest name.
TEST(Tables, AZeroByteEndsAKey) {
    using namespace std::string_literals;
    struct {
        const char* label;
        std::string key;
        const char* opcode;    // the row found, or nullptr
        const char* register_name;
    } const cases[] = {
        {"A, zero", "A\0"s, nullptr, "A"},
        {"A, zero, X is longer than any register name", "A\0X"s, nullptr, nullptr},
        {"LD, two zeros", "LD\0\0"s, "LD", nullptr},
        {"LD, zero, I", "LD\0I"s, "LD", nullptr},
        {"HL, zero, then past the longest register", "HL\0"s, nullptr, nullptr},
        {"TITLE and a zero is too long", "TITLE\0"s, nullptr, nullptr},
        {"a zero alone", "\0"s, nullptr, nullptr},
        {"a zero before a name", "\0LD"s, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const OpcodeEntry* opcode = lookup_opcode(c.key);
        if (c.opcode == nullptr) {
            EXPECT_EQ(opcode, nullptr);
        } else {
            ASSERT_NE(opcode, nullptr);
            EXPECT_STREQ(opcode->name, c.opcode);
        }
        const RegisterEntry* reg = lookup_register(c.key);
        if (c.register_name == nullptr) {
            EXPECT_EQ(reg, nullptr);
        } else {
            ASSERT_NE(reg, nullptr);
            EXPECT_STREQ(reg->name, c.register_name);
        }
    }
}

TEST(Tables, APrefixOfALongerNameFindsItsOwnRow) {
    struct {
        const char* key;
        uint16_t opcode_word;
    } const cases[] = {
        {"CPD", 0xEDA9}, {"CPDR", 0xEDB9}, {"CP", 0xB8},    {"CPI", 0xEDA1}, {"IN", 0xDB00},
        {"INC", 0x04},   {"IND", 0xEDAA},  {"INDR", 0xEDBA}, {"LD", 0x40},    {"LDD", 0xEDA8},
        {"LDDR", 0xEDB8}, {"RL", 0xCB10},  {"RLC", 0xCB00},  {"RLCA", 0x07},  {"RR", 0xCB18},
        {"RRC", 0xCB08}, {"RRCA", 0x0F},   {"FCC", 5},       {"FCCH", 6},     {"FCCZ", 7},
        {"STR", 5},      {"STRZ", 7},      {"RET", 0xC0},    {"RETI", 0xED4D}, {"EX", 0xE3},
        {"EXX", 0xD9},   {"OUT", 0xD300},  {"OUTI", 0xEDA3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const OpcodeEntry* found = lookup_opcode(c.key);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, c.key);
        EXPECT_EQ(found->opcode_word, c.opcode_word);
    }
    struct {
        const char* key;
        uint16_t code;
    } const registers[] = {{"A", 7}, {"AF", 22}, {"H", 4}, {"HL", 20}, {"I", 56}, {"IX", 28},
                           {"P", 14}, {"PE", 13}, {"PO", 12}, {"N", 0xFFFF}};
    for (const auto& c : registers) {
        SCOPED_TRACE(c.key);
        const RegisterEntry* found = lookup_register(c.key);
        if (c.code == 0xFFFF) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->register_code, c.code);
        }
    }
}

TEST(Tables, CIsTheRegisterAndAfIsTwentyTwo) {
    const RegisterEntry* c = lookup_register("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->register_code, REG_C);
    EXPECT_EQ(c->register_code, 1u);
    EXPECT_EQ(c->kind_word, 5u);
    const RegisterEntry* af = lookup_register("AF");
    ASSERT_NE(af, nullptr);
    EXPECT_EQ(af->register_code, 22u);
    // The carry condition has a code but no name of its own.
    for (const RegisterEntry& row : register_table) EXPECT_NE(row.register_code, COND_C);
}

TEST(Tables, DirectiveRowsCarryTheDirectiveMarkAndNumber) {
    struct {
        const char* name;
        uint16_t number;
    } const cases[] = {{"EQU", 9}, {"FDB", 3}, {"DB", 1},   {"FCB", 1},  {"DS", 2},   {"RMB", 2},
                       {"DW", 3},  {"DRW", 4}, {"RDB", 4},  {"FCC", 5},  {"STRH", 6}, {"FCCZ", 7},
                       {"END", 8}, {"ORG", 10}, {"PAGE", 11}, {"TITLE", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpcodeEntry* found = lookup_opcode(c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->class_word, 0x100u);
        EXPECT_EQ(found->class_word & CLASS_MASK, 0u);
        EXPECT_EQ(found->opcode_word, c.number);
    }
    int directives = 0;
    for (const OpcodeEntry& row : opcode_table) {
        if ((row.class_word & CLASS_DIRECTIVE) != 0) ++directives;
    }
    EXPECT_EQ(directives, 19);
}

TEST(Tables, CompareNameIsASignedByteComparison) {
    struct {
        const char* row;
        std::string key;
        int sign;  // -1: the row sorts before the key; 0 equal; 1 after
    } const cases[] = {
        {"LD", "LD", 0},
        {"ADC", "ADD", -1},
        {"ADD", "ADC", 1},
        {"A", "AF", -1},
        {"AF", "A", 1},
        {"", "", 0},
        {"A", "", 1},
        {"", "A", -1},
        // A byte of 0x80 or more counts as negative, so it sorts before every
        // ASCII byte and before the end of a name.
        {"A", "\x80", 1},
        {"LD", "LD\x80", 1},
        {"Z", "\xFF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " vs " + c.key);
        int16_t result = compare_name(c.row, c.key);
        if (c.sign == 0) {
            EXPECT_EQ(result, 0);
        } else if (c.sign < 0) {
            EXPECT_LT(result, 0);
        } else {
            EXPECT_GT(result, 0);
        }
    }
    // The difference itself is the result.
    EXPECT_EQ(compare_name("ADD", "ADC"), 'D' - 'C');
    EXPECT_EQ(compare_name("A", "\x80"), 'A' + 128);
}

TEST(Tables, ImModeTable) {
    EXPECT_EQ(im_mode_table[0], 0x00u);
    EXPECT_EQ(im_mode_table[1], 0x10u);
    EXPECT_EQ(im_mode_table[2], 0x18u);
}

TEST(Tables, RegisterCodesGiveTheZ80Fields) {
    // Pair fields by masking: BC 00, DE 10, HL 20, AF and SP 30; IX and IY mask to HL.
    EXPECT_EQ((REG_BC & 7) << 3, 0x00);
    EXPECT_EQ((REG_DE & 7) << 3, 0x10);
    EXPECT_EQ((REG_HL & 7) << 3, 0x20);
    EXPECT_EQ((REG_AF & 7) << 3, 0x30);
    EXPECT_EQ((REG_SP & 7) << 3, 0x30);
    EXPECT_EQ(REG_IX & 7, REG_HL & 7);
    EXPECT_EQ(REG_IY & 7, REG_HL & 7);
    EXPECT_EQ(OPERAND_INDEX_IX & 7, OPERAND_IND_HL);
    EXPECT_EQ(OPERAND_INDEX_IY & 7, OPERAND_IND_HL);
    // Condition fields: the code's low three bits.
    const uint16_t conditions[] = {COND_NZ, COND_Z, COND_NC, COND_C, COND_PO, COND_PE, COND_P, COND_M};
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(conditions[i] & 7, i);
}

}  // namespace
