// The T-states table (editors/lsp/t_states) against an emulated Z80 (libz80ex),
// which counts the T-states of every instruction it executes.
//
//   t_states_test INSTRUCTIONS_EXPECTED
//
// Every line of the peer fixture (every documented instruction form, with its
// bytes) is loaded into a fresh machine at its address and run for one
// instruction; the emulator's count must be the table's figure.  A conditional
// form runs twice, its condition made to hold and then to fail: the table's
// first figure, then its second.  A block instruction that repeats runs with BC
// (or B) at 2, so that it goes on, and at 1, so that it ends.  JP cc, which takes
// the same time either way, must have one figure for both runs.
//
// The emulator steps a prefix (CB, ED, DD, FD) on its own; the steps are added up
// until it reports an instruction complete.  Then, unless the instruction may
// jump, PC must be just past its bytes: the emulator ran the bytes given, no more
// and no fewer.
//
// The table knows two opcodes that the fixture does not reach: ravlin assembles
// LD (nn),HL and LD HL,(nn) as 22 and 2A, never as ED 63 and ED 6B.  They run on
// their own, their operand bytes zero.  Any other entry beyond the fixture is an
// opcode the table should not know.
//
// The exit status is 0 when every figure agreed, 1 otherwise.
#include "t_states.h"

#include <z80ex/z80ex.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ravlin::lsp::TStates;

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

struct Form {
    int line = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::string source;
    bool from_fixture = true;  // else a table entry's opcode with zero operands
};

std::vector<std::string> split_tabs(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

std::vector<std::uint8_t> parse_hex_bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

// LINE, ADDR, HEXBYTES, SOURCE; '#' starts a comment line.
std::optional<std::vector<Form>> read_fixture(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<Form> forms;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields = split_tabs(text);
        if (fields.size() != 4) return std::nullopt;
        Form form{std::stoi(fields[0]),
                  static_cast<std::uint16_t>(std::stoul(fields[1], nullptr, 16)),
                  parse_hex_bytes(fields[2]), fields[3]};
        if (form.bytes.empty()) return std::nullopt;
        forms.push_back(form);
    }
    return forms;
}

// ---------------------------------------------------------------------------
// What the source says about the instruction
// ---------------------------------------------------------------------------

std::string_view mnemonic_of(std::string_view source) { return source.substr(0, source.find(' ')); }

std::string_view operands_of(std::string_view source) {
    std::size_t space = source.find(' ');
    return space == std::string_view::npos ? std::string_view{} : source.substr(space + 1);
}

// The flag a condition tests, and whether it holds when the flag is set.
struct Condition {
    std::string_view name;
    std::uint8_t flag;
    bool holds_when_set;
};

constexpr std::array<Condition, 8> conditions = {{
    {"NZ", 0x40, false},
    {"Z", 0x40, true},
    {"NC", 0x01, false},
    {"C", 0x01, true},
    {"PO", 0x04, false},
    {"PE", 0x04, true},
    {"P", 0x80, false},
    {"M", 0x80, true},
}};

// JP cc,nn, JR cc,e, CALL cc,nn and RET cc: the condition, if the form has one.
std::optional<Condition> condition_of(std::string_view source) {
    std::string_view mnemonic = mnemonic_of(source);
    std::string_view operands = operands_of(source);
    if (mnemonic != "JP" && mnemonic != "JR" && mnemonic != "CALL" && mnemonic != "RET") {
        return std::nullopt;
    }
    std::size_t comma = operands.find(',');
    if (mnemonic != "RET" && comma == std::string_view::npos) return std::nullopt;
    std::string_view name = operands.substr(0, comma);
    for (const Condition& condition : conditions) {
        if (condition.name == name) return condition;
    }
    return std::nullopt;
}

// Where the count of a repeating instruction is: BC, or B alone.
enum class Counter { none, bc, b };

Counter repeat_counter(std::string_view source) {
    std::string_view mnemonic = mnemonic_of(source);
    for (std::string_view name : {"LDIR", "LDDR", "CPIR", "CPDR"}) {
        if (mnemonic == name) return Counter::bc;
    }
    for (std::string_view name : {"INIR", "INDR", "OTIR", "OTDR", "DJNZ"}) {
        if (mnemonic == name) return Counter::b;
    }
    return Counter::none;
}

bool may_jump(std::string_view source) {
    std::string_view mnemonic = mnemonic_of(source);
    for (std::string_view name : {"JP", "JR", "CALL", "RET", "RETI", "RETN", "RST", "DJNZ"}) {
        if (mnemonic == name) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The emulated machine
// ---------------------------------------------------------------------------

class Machine {
public:
    Machine() {
        cpu_ = z80ex_create(&Machine::read_memory, this, &Machine::write_memory, this,
                            &Machine::read_port, this, &Machine::write_port, this,
                            &Machine::interrupt_vector, this);
    }
    ~Machine() {
        if (cpu_ != nullptr) z80ex_destroy(cpu_);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    bool created() const { return cpu_ != nullptr; }
    void set(Z80_REG_T r, std::uint16_t value) { z80ex_set_reg(cpu_, r, value); }
    std::uint16_t reg(Z80_REG_T r) const { return z80ex_get_reg(cpu_, r); }

    void load(const Form& form) {
        for (std::size_t k = 0; k < form.bytes.size(); ++k) {
            memory_[(form.address + k) & 0xFFFFu] = form.bytes[k];
        }
        set(regPC, form.address);
    }

    // One whole instruction: its prefixes are steps of their own.  Nothing if it
    // does not end within a DD CB d op's two steps and a spare.
    std::optional<int> run_instruction() {
        int total = 0;
        for (int steps = 0; steps < 3; ++steps) {
            total += z80ex_step(cpu_);
            if (z80ex_last_op_type(cpu_) == 0) return total;
        }
        return std::nullopt;
    }

private:
    static Machine& self(void* user) { return *static_cast<Machine*>(user); }
    static Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* user) {
        return self(user).memory_[address];
    }
    static void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user) {
        self(user).memory_[address] = value;
    }
    static Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void write_port(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE interrupt_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_ = nullptr;
    std::array<std::uint8_t, 65536> memory_{};
};

// ---------------------------------------------------------------------------
// The runs
// ---------------------------------------------------------------------------

// How one run is set up: whether the condition holds, or the repeat goes on.
enum class Outcome { only, taken, not_taken };

// Pointers well away from the code (below 0C00H) and from each other; A differs
// from the zeros at (HL), so CPIR does not stop on a match.
void set_registers(Machine& machine) {
    machine.set(regAF, 0xFF00);
    machine.set(regBC, 0x0101);
    machine.set(regDE, 0x6000);
    machine.set(regHL, 0x5000);
    machine.set(regIX, 0x4000);
    machine.set(regIY, 0x4800);
    machine.set(regSP, 0x8000);
}

void set_condition(Machine& machine, const Condition& condition, bool holds) {
    bool flag_set = condition.holds_when_set == holds;
    machine.set(regAF, static_cast<std::uint16_t>(0xFF00 | (flag_set ? condition.flag : 0)));
}

void set_counter(Machine& machine, Counter counter, bool repeats) {
    std::uint16_t count = repeats ? 2 : 1;
    if (counter == Counter::bc) machine.set(regBC, count);
    if (counter == Counter::b) machine.set(regBC, static_cast<std::uint16_t>(count << 8 | 0x01));
}

struct Run {
    std::optional<int> t_states;
    std::uint16_t pc = 0;
};

Run run_form(const Form& form, Outcome outcome) {
    Machine machine;
    if (!machine.created()) return {};
    set_registers(machine);
    bool taken = outcome == Outcome::taken;
    if (std::optional<Condition> condition = condition_of(form.source)) {
        set_condition(machine, *condition, taken);
    }
    set_counter(machine, repeat_counter(form.source), taken);
    machine.load(form);
    Run run;
    run.t_states = machine.run_instruction();
    run.pc = machine.reg(regPC);
    return run;
}

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

std::string hex_word(std::uint16_t word) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04XH", word);
    return buffer;
}

std::string describe(const Form& form) {
    if (!form.from_fixture) return "table entry [" + hex_bytes(form.bytes) + "]";
    return "line " + std::to_string(form.line) + " [" + hex_bytes(form.bytes) + "] " + form.source;
}

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::only: return "";
        case Outcome::taken: return " (taken / repeats)";
        case Outcome::not_taken: return " (not taken / ends)";
    }
    return "";
}

// The table's figure for a run: the second one when the condition fails, if
// there is a second.
int expected_figure(const TStates& timing, Outcome outcome) {
    if (outcome == Outcome::not_taken && timing.has_two_timings()) return timing.other;
    return timing.first;
}

bool pc_must_follow(const Form& form, Outcome outcome) {
    if (!form.from_fixture) return false;  // its length is not known here
    if (mnemonic_of(form.source) == "HALT") return false;
    if (outcome == Outcome::taken) return false;
    return !may_jump(form.source);
}

class Tally {
public:
    void fail(const std::string& what) {
        std::cerr << "FAIL: " << what << "\n";
        ++failures_;
    }
    void count_timing() { ++timings_; }
    int failures() const { return failures_; }
    int timings() const { return timings_; }

private:
    int failures_ = 0;
    int timings_ = 0;
};

void check_run(const Form& form, const TStates& timing, Outcome outcome, Tally& tally) {
    Run run = run_form(form, outcome);
    tally.count_timing();
    const std::string what = describe(form) + outcome_name(outcome);
    if (!run.t_states) {
        tally.fail(what + ": the emulator did not complete one instruction");
        return;
    }
    int expected = expected_figure(timing, outcome);
    if (*run.t_states != expected) {
        tally.fail(what + ": the table says " + std::to_string(expected) +
                   " T-states, the emulator counted " + std::to_string(*run.t_states));
    }
    std::uint16_t next = static_cast<std::uint16_t>(form.address + form.bytes.size());
    if (pc_must_follow(form, outcome) && run.pc != next) {
        tally.fail(what + ": PC is " + hex_word(run.pc) + " after it, not " + hex_word(next));
    }
}

bool runs_twice(const Form& form) {
    return condition_of(form.source).has_value() || repeat_counter(form.source) != Counter::none;
}

void check_form(const Form& form, Tally& tally) {
    std::optional<TStates> timing = ravlin::lsp::t_states(form.bytes);
    if (!timing) {
        tally.fail(describe(form) + ": the table knows no such instruction");
        return;
    }
    if (!runs_twice(form)) {
        if (timing->has_two_timings()) {
            tally.fail(describe(form) +
                       ": the table gives two figures for an instruction with one");
        }
        check_run(form, *timing, Outcome::only, tally);
        return;
    }
    check_run(form, *timing, Outcome::taken, tally);
    check_run(form, *timing, Outcome::not_taken, tally);
}

// ---------------------------------------------------------------------------
// The table's entries that the fixture does not reach
// ---------------------------------------------------------------------------

using OpcodeKey = std::uint32_t;

// The bytes that select the instruction, one after the other in a number: op,
// prefix op, or DD CB op (the displacement left out).
OpcodeKey opcode_key(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 4 && (bytes[0] == 0xDD || bytes[0] == 0xFD) && bytes[1] == 0xCB) {
        return OpcodeKey{bytes[0]} << 16 | 0xCB00u | bytes[3];
    }
    bool prefixed = bytes[0] == 0xCB || bytes[0] == 0xED || bytes[0] == 0xDD || bytes[0] == 0xFD;
    if (prefixed && bytes.size() > 1) return OpcodeKey{bytes[0]} << 8 | bytes[1];
    return bytes[0];
}

std::set<OpcodeKey> keys_of(const std::vector<Form>& forms) {
    std::set<OpcodeKey> keys;
    for (const Form& form : forms) keys.insert(opcode_key(form.bytes));
    return keys;
}

// Every opcode of every group, as instruction bytes with zero operands (and a
// zero displacement).
std::vector<std::vector<std::uint8_t>> every_opcode() {
    const std::vector<std::vector<std::uint8_t>> groups = {
        {}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB, 0x00}, {0xFD, 0xCB, 0x00}};
    std::vector<std::vector<std::uint8_t>> opcodes;
    for (const std::vector<std::uint8_t>& group : groups) {
        for (unsigned op = 0; op < 256; ++op) {
            std::vector<std::uint8_t> bytes = group;
            bytes.push_back(static_cast<std::uint8_t>(op));
            if (group.size() < 3) bytes.insert(bytes.end(), {0x00, 0x00});
            opcodes.push_back(bytes);
        }
    }
    return opcodes;
}

// The documented opcodes that no form of the fixture has.
constexpr std::array<OpcodeKey, 2> documented_beyond_fixture = {0xED63, 0xED6B};

bool documented_beyond(OpcodeKey key) {
    for (OpcodeKey documented : documented_beyond_fixture) {
        if (key == documented) return true;
    }
    return false;
}

// Checks the entries the fixture's forms do not reach; returns how many there were.
int check_entries_beyond(const std::vector<Form>& forms, Tally& tally) {
    const std::set<OpcodeKey> reached = keys_of(forms);
    int count = 0;
    for (const std::vector<std::uint8_t>& bytes : every_opcode()) {
        const OpcodeKey key = opcode_key(bytes);
        const bool known = ravlin::lsp::t_states(bytes).has_value();
        const Form form{0, 0x0100, bytes, "", false};
        if (documented_beyond(key) && !known) {
            tally.fail(describe(form) + ": the table knows no such instruction");
        }
        if (!known || reached.count(key) != 0) continue;
        if (!documented_beyond(key)) {
            tally.fail(describe(form) + ": no documented instruction, yet the table has it");
            continue;
        }
        check_form(form, tally);
        ++count;
    }
    return count;
}

// Bytes that are no documented instruction, or too few to tell which.
struct Unknown {
    std::vector<std::uint8_t> bytes;
    const char* what;
};

const std::vector<Unknown>& unknown_bytes() {
    static const std::vector<Unknown> cases = {
        {{}, "no bytes"},
        {{0xCB}, "CB without its opcode"},
        {{0xED}, "ED without its opcode"},
        {{0xDD}, "DD without its opcode"},
        {{0xDD, 0xCB, 0x05}, "DD CB d without its opcode"},
        {{0xCB, 0x30}, "SLL B"},
        {{0xCB, 0x36}, "SLL (HL)"},
        {{0xED, 0x00}, "ED 00"},
        {{0xED, 0x4C}, "NEG's duplicate"},
        {{0xED, 0x55}, "RETN's duplicate"},
        {{0xED, 0x70}, "IN (C)"},
        {{0xED, 0x71}, "OUT (C),0"},
        {{0xED, 0xBC}, "ED BC"},
        {{0xDD, 0x44}, "LD B,IXH"},
        {{0xFD, 0x7D}, "LD A,IYL"},
        {{0xDD, 0xDD}, "DD DD"},
        {{0xFD, 0xED}, "FD ED"},
        {{0xDD, 0xCB, 0x05, 0x00}, "RLC (IX+5),B"},
        {{0xFD, 0xCB, 0x00, 0x36}, "SLL (IY+0)"},
        {{0xDD, 0xCB, 0x00, 0x47}, "BIT 0,(IX+0) with register bits"},
    };
    return cases;
}

void check_unknown(Tally& tally) {
    for (const Unknown& unknown : unknown_bytes()) {
        if (ravlin::lsp::t_states(unknown.bytes)) {
            tally.fail(std::string(unknown.what) + " [" + hex_bytes(unknown.bytes) +
                       "]: the table gives it T-states");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: t_states_test INSTRUCTIONS_EXPECTED\n";
        return 2;
    }
    std::optional<std::vector<Form>> forms = read_fixture(argv[1]);
    if (!forms || forms->empty()) {
        std::cerr << "FAIL: cannot read the instruction forms from " << argv[1] << "\n";
        return 1;
    }
    if (!Machine().created()) {
        std::cerr << "FAIL: z80ex_create failed\n";
        return 1;
    }
    Tally tally;
    for (const Form& form : *forms) check_form(form, tally);
    const int fixture_timings = tally.timings();
    const int beyond = check_entries_beyond(*forms, tally);
    check_unknown(tally);
    std::cout << forms->size() << " forms checked, " << fixture_timings << " timings\n";
    std::cout << beyond << " table entries beyond the forms run on their own\n";
    if (tally.failures() != 0) {
        std::cout << tally.failures() << " disagreements\n";
        return 1;
    }
    std::cout << "every figure agrees with the emulator\n";
    return 0;
}
