// The opcode and register tables and their lookups: the properties the lookups
// and the encoder rely on, proved over every row, and the Z80's own bit
// patterns in the base opcodes.
#include "core/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A plain linear search over a table's rows: the reference for the lookups.
template <typename Row, size_t N>
const Row* linear_find(const Row (&table)[N], std::string_view key) {
    for (const Row& row : table) {
        if (key == row.name) return &row;
    }
    return nullptr;
}

const OpcodeEntry& opcode(std::string_view name) {
    const OpcodeEntry* row = linear_find(opcode_table, name);
    if (row == nullptr) {
        ADD_FAILURE() << name << " is not in the opcode table";
        return opcode_table[0];
    }
    return *row;
}

bool is_directive(const OpcodeEntry& row) { return (row.class_word & CLASS_DIRECTIVE) != 0; }

// --- Names, order and reach ---------------------------------------------------

// Both tables are kept in byte order of their names, as a reader of them
// expects: each row's name sorts before the next one's. Strict order also
// means no name comes twice.
TEST(Tables, RowsAreStrictlySortedByName) {
    for (size_t i = 1; i < std::size(opcode_table); ++i) {
        SCOPED_TRACE(opcode_table[i].name);
        EXPECT_LT(std::string_view(opcode_table[i - 1].name),
                  std::string_view(opcode_table[i].name));
    }
    for (size_t i = 1; i < std::size(register_table); ++i) {
        SCOPED_TRACE(register_table[i].name);
        EXPECT_LT(std::string_view(register_table[i - 1].name),
                  std::string_view(register_table[i].name));
    }
}

TEST(Tables, NamesAreUnique) {
    std::set<std::string> opcodes;
    for (const OpcodeEntry& row : opcode_table)
        EXPECT_TRUE(opcodes.insert(row.name).second) << row.name;
    std::set<std::string> registers;
    for (const RegisterEntry& row : register_table)
        EXPECT_TRUE(registers.insert(row.name).second) << row.name;
}

// Upper-case letters only (the lookups are case-sensitive and the callers fold
// to upper case), one to five of them, then NUL to the end of the six bytes.
template <typename Row>
void check_name_field(const Row& row) {
    SCOPED_TRACE(row.name);
    const void* nul = std::memchr(row.name, 0, sizeof row.name);
    ASSERT_NE(nul, nullptr) << "the name ends within its field";
    const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - row.name);
    EXPECT_GE(length, 1u);
    for (size_t i = 0; i < length; ++i) EXPECT_TRUE(row.name[i] >= 'A' && row.name[i] <= 'Z') << i;
    for (size_t i = length; i < sizeof row.name; ++i) EXPECT_EQ(row.name[i], 0) << i;
}

TEST(Tables, NamesAreUpperCaseLettersEndingWithinTheirSixBytes) {
    for (const OpcodeEntry& row : opcode_table) check_name_field(row);
    for (const RegisterEntry& row : register_table) check_name_field(row);
}

TEST(Tables, EveryRowIsFoundAsItselfByItsLookup) {
    for (const OpcodeEntry& row : opcode_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_opcode(row.name), &row);
        uint64_t packed = 0;
        for (size_t i = 0; row.name[i] != 0; ++i)
            packed |= uint64_t{static_cast<unsigned char>(row.name[i])} << (8 * i);
        EXPECT_EQ(lookup_packed_opcode(packed), &row);
    }
    for (const RegisterEntry& row : register_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_register(row.name), &row);
    }
}

TEST(Tables, NamesInAnotherCaseAreNotFound) {
    auto lower = [](std::string name, size_t from) {
        for (size_t i = from; i < name.size(); ++i)
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
        return name;
    };
    for (const OpcodeEntry& row : opcode_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_opcode(lower(row.name, 0)), nullptr);
        if (std::strlen(row.name) > 1) {
            EXPECT_EQ(lookup_opcode(lower(row.name, 1)), nullptr);
        }
    }
    for (const RegisterEntry& row : register_table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup_register(lower(row.name, 0)), nullptr);
        if (std::strlen(row.name) > 1) {
            EXPECT_EQ(lookup_register(lower(row.name, 1)), nullptr);
        }
    }
}

// Keys near each name: one character more, one less, the first or the last
// changed, a high byte in front. The lookups (with their shortcut by length
// and their hash) give exactly what a linear search of the rows gives.
std::vector<std::string> near_misses(const std::string& name) {
    std::vector<std::string> keys;
    for (char extra : {'A', 'Z', '0', 'R', 'X', '\x7F', '\x80', '\xFE'})
        keys.push_back(name + extra);
    keys.push_back(name.substr(0, name.size() - 1));
    for (int delta : {-1, 1}) {
        std::string last = name;
        last.back() = static_cast<char>(last.back() + delta);
        keys.push_back(last);
        std::string first = name;
        first.front() = static_cast<char>(first.front() + delta);
        keys.push_back(first);
    }
    keys.push_back(std::string(1, static_cast<char>(name[0] | 0x80)) + name.substr(1));
    keys.push_back(std::string(1, '\xC1') + name);
    return keys;
}

TEST(Tables, KeysNearEveryNameMatchALinearSearch) {
    for (const OpcodeEntry& row : opcode_table) {
        for (const std::string& key : near_misses(row.name)) {
            SCOPED_TRACE("opcode key '" + key + "'");
            EXPECT_EQ(lookup_opcode(key), linear_find(opcode_table, key));
        }
    }
    for (const RegisterEntry& row : register_table) {
        for (const std::string& key : near_misses(row.name)) {
            SCOPED_TRACE("register key '" + key + "'");
            EXPECT_EQ(lookup_register(key), linear_find(register_table, key));
        }
    }
}

struct KeyCase {
    const char* label;
    std::string key;
    bool opcode_row = false;    // the key names a row of the opcode table
    bool register_row = false;  // the key names a row of the register table
};

// Keys that are no row: each comes back as none.
TEST(Tables, KeysThatAreNoRowAreNotFound) {
    const KeyCase cases[] = {
        {"empty", ""},
        {"extension of LD", "LDX"},
        {"extension of IX", "IXH"},
        {"extension of XOR, past the end", "XORX"},
        {"before the first row", "AA"},
        {"after the last row", "ZZZ"},
        {"register name in the opcode table", "A", false, true},
        {"register pair in the opcode table", "HL", false, true},
        {"mnemonic in the register table", "LD", true, false},
        {"directive in the register table", "EQU", true, false},
        {"byte 0x80 alone", "\x80"},
        {"byte 0xFF alone", "\xFF"},
        {"LD with a high byte", "LD\x80"},
        {"high byte inside", "X\xD2R"},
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

// --- Classes and directive numbers ------------------------------------------

// An instruction row carries one of the classes and nothing else; a directive
// row the directive mark alone, with its low seven bits 0.
TEST(Tables, EveryClassWordIsAClassOrTheDirectiveMark) {
    std::set<uint16_t> classes;
    for (const OpcodeEntry& row : opcode_table) {
        SCOPED_TRACE(row.name);
        if (is_directive(row)) {
            EXPECT_EQ(row.class_word, CLASS_DIRECTIVE);
        } else {
            EXPECT_LE(row.class_word, CLASS_LD);
            EXPECT_EQ(row.class_word & ~CLASS_MASK, 0);
            classes.insert(row.class_word);
        }
    }
    EXPECT_EQ(classes.size(), CLASS_LD + 1u)
        << "every class from CLASS_IMPLIED to CLASS_LD has a mnemonic";
}

// Each directive number is one of the Directive enum's, and each of them is
// reached by a name: the seven synonym pairs share a number.
TEST(Tables, DirectiveNumbersAreTheDirectiveEnumsAndSynonymsShareThem) {
    std::set<uint16_t> numbers;
    for (const OpcodeEntry& row : opcode_table) {
        if (!is_directive(row)) continue;
        SCOPED_TRACE(row.name);
        EXPECT_GE(row.opcode_word, DIRECTIVE_BYTES);
        EXPECT_LE(row.opcode_word, DIRECTIVE_TITLE);
        numbers.insert(row.opcode_word);
    }
    EXPECT_EQ(numbers.size(), DIRECTIVE_TITLE - DIRECTIVE_BYTES + 1u);

    const char* const synonyms[][2] = {{"DB", "FCB"},   {"DS", "RMB"},  {"DW", "FDB"},
                                       {"DRW", "RDB"},  {"FCC", "STR"}, {"FCCH", "STRH"},
                                       {"FCCZ", "STRZ"}};
    for (const auto& pair : synonyms) {
        SCOPED_TRACE(std::string(pair[0]) + " and " + pair[1]);
        EXPECT_TRUE(is_directive(opcode(pair[0])));
        EXPECT_EQ(opcode(pair[0]).opcode_word, opcode(pair[1]).opcode_word);
    }
    EXPECT_EQ(opcode("DB").opcode_word, DIRECTIVE_BYTES);
    EXPECT_EQ(opcode("DS").opcode_word, DIRECTIVE_STORAGE);
    EXPECT_EQ(opcode("DW").opcode_word, DIRECTIVE_WORDS);
    EXPECT_EQ(opcode("DRW").opcode_word, DIRECTIVE_REVERSED_WORDS);
    EXPECT_EQ(opcode("FCC").opcode_word, DIRECTIVE_STRING);
    EXPECT_EQ(opcode("FCCH").opcode_word, DIRECTIVE_STRING_HIGH_BIT);
    EXPECT_EQ(opcode("FCCZ").opcode_word, DIRECTIVE_STRING_ZERO);
    EXPECT_EQ(opcode("END").opcode_word, DIRECTIVE_END);
    EXPECT_EQ(opcode("EQU").opcode_word, DIRECTIVE_EQU);
    EXPECT_EQ(opcode("ORG").opcode_word, DIRECTIVE_ORG);
    EXPECT_EQ(opcode("PAGE").opcode_word, DIRECTIVE_PAGE);
    EXPECT_EQ(opcode("TITLE").opcode_word, DIRECTIVE_TITLE);
}

TEST(Tables, SixtySevenMnemonicsAndNineteenDirectiveNames) {
    size_t directives = 0;
    for (const OpcodeEntry& row : opcode_table) directives += is_directive(row) ? 1 : 0;
    EXPECT_EQ(directives, 19u);
    EXPECT_EQ(std::size(opcode_table) - directives, 67u);
}

// A two-byte base opcode starts with the CB or ED prefix, or is OUT (n),A or
// IN A,(n) with a placeholder 00 for the port.
TEST(Tables, TwoByteBaseOpcodesStartWithAPrefixOrAreOutAndIn) {
    for (const OpcodeEntry& row : opcode_table) {
        if (is_directive(row) || row.opcode_word < 0x100) continue;
        SCOPED_TRACE(row.name);
        uint16_t first = row.opcode_word >> 8;
        if (row.class_word == CLASS_OUT || row.class_word == CLASS_IN) {
            EXPECT_EQ(row.opcode_word & 0xFF, 0);
            EXPECT_EQ(first, row.class_word == CLASS_OUT ? 0xD3 : 0xDB);
        } else {
            EXPECT_TRUE(first == 0xCB || first == 0xED) << std::hex << first;
        }
    }
}

// --- The Z80's bit patterns in the base opcodes --------------------------------

// The accumulator group is 10 ooo rrr, with the operation field in Zilog's
// order: ADD ADC SUB SBC AND XOR OR CP. The base opcode is the form with r = B.
TEST(Tables, AccumulatorOperationsTakeTheirFieldInZilogsOrder) {
    const char* const operations[] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
    for (uint16_t field = 0; field < 8; ++field) {
        SCOPED_TRACE(operations[field]);
        EXPECT_EQ(opcode(operations[field]).opcode_word, 0x80 | field << 3);
    }
}

// Rotations and shifts are CB 00 ooo rrr: RLC RRC RL RR SLA SRA, (SLL,
// undocumented and not taken), SRL. BIT, RES and SET are CB 01, 10, 11 bbb rrr.
TEST(Tables, CbGroupOperationsTakeTheirFieldInZilogsOrder) {
    const char* const shifts[] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", nullptr, "SRL"};
    for (uint16_t field = 0; field < 8; ++field) {
        if (shifts[field] == nullptr) continue;
        SCOPED_TRACE(shifts[field]);
        EXPECT_EQ(opcode(shifts[field]).opcode_word, 0xCB00 | field << 3);
    }
    EXPECT_EQ(opcode("BIT").opcode_word, 0xCB40);
    EXPECT_EQ(opcode("RES").opcode_word, 0xCB80);
    EXPECT_EQ(opcode("SET").opcode_word, 0xCBC0);
}

// The block instructions are ED 1 0 1 r d oo: oo LD 0, CP 1, IN 2, OUT 3; d set
// for the decrementing form; r set for the repeating one.
TEST(Tables, BlockInstructionsFollowTheEdBlockPattern) {
    struct {
        const char* name;
        uint16_t operation;
        bool decrement;
        bool repeat;
    } const cases[] = {
        {"LDI", 0, false, false},  {"LDD", 0, true, false},  {"LDIR", 0, false, true},
        {"LDDR", 0, true, true},   {"CPI", 1, false, false}, {"CPD", 1, true, false},
        {"CPIR", 1, false, true},  {"CPDR", 1, true, true},  {"INI", 2, false, false},
        {"IND", 2, true, false},   {"INIR", 2, false, true}, {"INDR", 2, true, true},
        {"OUTI", 3, false, false}, {"OUTD", 3, true, false}, {"OTIR", 3, false, true},
        {"OTDR", 3, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opcode(c.name).class_word, CLASS_IMPLIED);
        EXPECT_EQ(opcode(c.name).opcode_word,
                  0xEDA0 | (c.repeat ? 0x10 : 0) | (c.decrement ? 0x08 : 0) | c.operation);
    }
}

// Forms that take a register, pair or condition: the base opcode is the form
// with the field 0 (B, BC, NZ, RST 0), into which the encoder ORs the field.
TEST(Tables, BaseOpcodesAreTheFormWithFieldZero) {
    struct {
        const char* name;
        uint16_t opcode_word;
        const char* zilog;  // the instruction the base opcode is by itself
    } const cases[] = {
        {"LD", 0x40, "LD B,B"},    {"INC", 0x04, "INC B"},       {"DEC", 0x05, "DEC B"},
        {"PUSH", 0xC5, "PUSH BC"}, {"POP", 0xC1, "POP BC"},      {"RET", 0xC0, "RET NZ"},
        {"JP", 0xC2, "JP NZ,nn"},  {"CALL", 0xC4, "CALL NZ,nn"}, {"JR", 0x20, "JR NZ,e"},
        {"DJNZ", 0x10, "DJNZ e"},  {"RST", 0xC7, "RST 0"},       {"EX", 0xE3, "EX (SP),HL"},
        {"IM", 0xED46, "IM 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zilog);
        EXPECT_EQ(opcode(c.name).opcode_word, c.opcode_word);
    }
}

// Instructions without operands are their own encoding; a few well known from
// the Zilog manual.
TEST(Tables, ImpliedInstructionsAreTheirZilogEncodings) {
    struct {
        const char* name;
        uint16_t encoding;
    } const cases[] = {
        {"NOP", 0x00},    {"HALT", 0x76},  {"DI", 0xF3},    {"EI", 0xFB},    {"EXX", 0xD9},
        {"DAA", 0x27},    {"CPL", 0x2F},   {"SCF", 0x37},   {"CCF", 0x3F},   {"RLCA", 0x07},
        {"RRCA", 0x0F},   {"RLA", 0x17},   {"RRA", 0x1F},   {"NEG", 0xED44}, {"RETN", 0xED45},
        {"RETI", 0xED4D}, {"RRD", 0xED67}, {"RLD", 0xED6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opcode(c.name).class_word, CLASS_IMPLIED);
        EXPECT_EQ(opcode(c.name).opcode_word, c.encoding);
    }
}

TEST(Tables, ImModeTableGivesTheThreeInterruptModes) {
    // IM 0, 1, 2 are ED 46, ED 56, ED 5E: the mode bits ORed into 46.
    EXPECT_EQ(0x46 | im_mode_table[0], 0x46);
    EXPECT_EQ(0x46 | im_mode_table[1], 0x56);
    EXPECT_EQ(0x46 | im_mode_table[2], 0x5E);
}

// --- Registers and the one number space ----------------------------------------

TEST(Tables, EveryRegisterNameScansAsARegisterToken) {
    for (const RegisterEntry& row : register_table)
        EXPECT_EQ(row.kind_word, TOKEN_REGISTER) << row.name;
}

// Register codes, condition codes and operand classes are one number space:
// no two register names share a code and no code is an operand class, since
// the code of a bare name is also its operand class.
TEST(Tables, CodesAreOneNumberSpace) {
    const uint16_t operand_classes[] = {
        OPERAND_IND_HL, OPERAND_IND_BC,    OPERAND_IND_DE, OPERAND_INDEX_IX, OPERAND_INDEX_IY,
        OPERAND_IND_C,  OPERAND_IMMEDIATE, OPERAND_MEMORY, OPERAND_NONE,     OPERAND_IND_SP};
    std::set<uint16_t> codes;
    for (const RegisterEntry& row : register_table) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(codes.insert(row.register_code).second) << "a code shared with an earlier name";
        for (uint16_t operand_class : operand_classes) EXPECT_NE(row.register_code, operand_class);
    }
    EXPECT_EQ(std::set<uint16_t>(std::begin(operand_classes), std::end(operand_classes)).size(),
              std::size(operand_classes));
    // The carry condition has a code but no name of its own: C is the register.
    EXPECT_EQ(codes.count(COND_C), 0u);
    ASSERT_NE(lookup_register("C"), nullptr);
    EXPECT_EQ(lookup_register("C")->register_code, REG_C);
    ASSERT_NE(lookup_register("AF"), nullptr);
    EXPECT_EQ(lookup_register("AF")->register_code, REG_AF);
}

TEST(Tables, RegisterCodesGiveTheZ80Fields) {
    // The 8-bit registers are the Z80's r field: B C D E H L (HL) A.
    const uint16_t r_field[] = {REG_B, REG_C, REG_D, REG_E, REG_H, REG_L, OPERAND_IND_HL, REG_A};
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(r_field[i], i);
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
    // Condition fields: the code's low three bits, NZ Z NC C PO PE P M.
    const uint16_t conditions[] = {COND_NZ, COND_Z,  COND_NC, COND_C,
                                   COND_PO, COND_PE, COND_P,  COND_M};
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(conditions[i] & 7, i);
}

// Every key of one or two bytes (none of them zero), and every three letters:
// the lookups must find exactly the rows a linear search finds, and no key that
// merely shares a row's hash slot.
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
        const OpcodeEntry* want_opcode = linear_find(opcode_table, key);
        const OpcodeEntry* got_opcode = lookup_opcode(key);
        // The statement reader's own way for a mnemonic it reads: its bytes as one number.
        uint64_t packed = 0;
        for (size_t i = 0; i < key.size(); ++i)
            packed |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
        EXPECT_EQ(lookup_packed_opcode(packed), want_opcode) << "packed opcode key '" << key << "'";
        ASSERT_EQ(got_opcode != nullptr, want_opcode != nullptr) << "opcode key '" << key << "'";
        if (got_opcode != nullptr) {
            EXPECT_STREQ(got_opcode->name, want_opcode->name);
            ++opcodes_found;
        }
        const RegisterEntry* want_register = linear_find(register_table, key);
        const RegisterEntry* got_register = lookup_register(key);
        ASSERT_EQ(got_register != nullptr, want_register != nullptr)
            << "register key '" << key << "'";
        if (key.size() <= 2) {
            // The scanner's own way for the names it reads: the bytes as one number.
            unsigned packed = static_cast<unsigned char>(key[0]);
            if (key.size() == 2) packed |= unsigned{static_cast<unsigned char>(key[1])} << 8;
            EXPECT_EQ(lookup_short_register(static_cast<uint16_t>(packed)), want_register)
                << "short register key '" << key << "'";
        }
        if (got_register != nullptr) {
            EXPECT_STREQ(got_register->name, want_register->name);
            ++registers_found;
        }
    }
    // Every opcode of up to three letters, and every register name.
    EXPECT_EQ(opcodes_found, 62u);
    EXPECT_EQ(registers_found, std::size(register_table));
}

// A lookup reads a zero byte in a key as the key's end: what follows it is
// ignored, as long as the whole key is no longer than the table's longest name.
TEST(Tables, AZeroByteEndsAKey) {
    using namespace std::string_literals;
    struct {
        const char* label;
        std::string key;
        const char* opcode;  // the row found, or nullptr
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

}  // namespace
