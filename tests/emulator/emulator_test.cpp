// Runs the example programs on an emulated Z80 (libz80ex) to show that the
// code ravlin assembles for them does what their sources say.
//
//   emulator_test RAVLIN EXAMPLES_DIR
//
// Each program is assembled by the real ravlin binary in a fresh temporary
// directory, once with S-records and once with Intel HEX.  Both object files
// are read back by the shared reader (tests/support/object_records.h), which
// checks every record (syntax, count, checksum, the end record), and loaded
// into 64K of memory with no byte loaded twice; the two images must be equal.
// Then:
//
//   hello     runs under a CP/M BDOS trap at 0005H and prints its greeting;
//   mathlib   runs to its HALT; the driver's counters in memory must say that
//             all 47 checks ran and none failed, and its report must agree;
//   cpm_dump  runs under the BDOS trap with a file held in memory, and its
//             hex dump must match one computed here from the file's bytes
//             (with and without a start offset, stopped by a key, and the
//             usage, missing-file and bad-offset messages);
//   monitor   runs from reset with a scripted serial line and a timer
//             interrupt, and must answer a session of commands exactly.
//
// Every run has a step limit, so a program that loses its way fails instead
// of hanging.  The exit status is 0 when every check passed, 1 otherwise.
#include <z80ex/z80ex.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/object_records.h"
#include "support/process.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

using Image = std::array<std::uint8_t, 65536>;

struct LoadedImage {
    Image bytes{};
    std::array<bool, 65536> present{};
    std::size_t count = 0;
};

// ---------------------------------------------------------------------------
// Object file loader
// ---------------------------------------------------------------------------

// Puts an object file's records into 64K of memory (the records are checked by
// the shared reader); a byte loaded twice is an error.
std::string load_object_file(const std::string& text, bool intel, LoadedImage& image) {
    ObjectFile file = read_object_file(text, intel);
    if (!file.valid) return file.problem;
    for (const ObjectRecord& record : file.records) {
        for (std::size_t k = 0; k < record.data.size(); ++k) {
            unsigned at = (record.address + static_cast<unsigned>(k)) & 0xFFFFu;
            if (image.present[at]) return "address " + std::to_string(at) + " loaded twice";
            image.present[at] = true;
            image.bytes[at] = record.data[k];
            ++image.count;
        }
    }
    return "";
}

// ---------------------------------------------------------------------------
// Assembling with ravlin
// ---------------------------------------------------------------------------

class Checks {
public:
    void fail(const std::string& what) {
        std::cerr << "FAIL: " << what << "\n";
        ++failures_;
    }
    void pass(const std::string& what) { std::cout << "ok:   " << what << "\n"; }
    bool expect(bool condition, const std::string& what) {
        if (condition) {
            pass(what);
        } else {
            fail(what);
        }
        return condition;
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

std::optional<LoadedImage> assemble_one(const fs::path& ravlin, const fs::path& source, bool intel,
                                        Checks& checks) {
    const std::string name = source.stem().string();
    const std::string what = name + (intel ? " (Intel HEX)" : " (S-records)");
    const fs::path work = make_scratch_directory("ravlin-emulator-");
    fs::copy_file(source, work / source.filename());
    std::vector<std::string> args = {source.filename().string()};
    if (intel) args.push_back("-i");
    Launch launch;
    launch.directory = work;
    launch.stdout_path = work / "out.txt";
    launch.stderr_path = work / "err.txt";
    int status = run_program(ravlin, args, launch);
    std::string object = read_file(work / (name + ".HEX"));
    std::string errors = read_file(work / "err.txt");
    fs::remove_all(work);
    if (status != 0) {
        checks.fail(what + ": ravlin exit status " + std::to_string(status) + "; " + errors);
        return std::nullopt;
    }
    LoadedImage image;
    std::string trouble = load_object_file(object, intel, image);
    if (!trouble.empty()) {
        checks.fail(what + ": " + trouble);
        return std::nullopt;
    }
    if (image.count == 0) {
        checks.fail(what + ": no bytes in the object file");
        return std::nullopt;
    }
    return image;
}

std::optional<Image> assemble(const fs::path& ravlin, const fs::path& source, Checks& checks) {
    auto motorola = assemble_one(ravlin, source, false, checks);
    auto intel = assemble_one(ravlin, source, true, checks);
    if (!motorola || !intel) return std::nullopt;
    const std::string name = source.stem().string();
    if (!checks.expect(motorola->bytes == intel->bytes && motorola->present == intel->present,
                       name + ": S-records and Intel HEX load the same " +
                           std::to_string(motorola->count) + " bytes")) {
        return std::nullopt;
    }
    return motorola->bytes;
}

// ---------------------------------------------------------------------------
// The emulated machine
// ---------------------------------------------------------------------------

class Machine {
public:
    explicit Machine(const Image& image) : memory(image) {
        cpu_ = z80ex_create(&Machine::read_memory, this, &Machine::write_memory, this,
                            &Machine::read_port, this, &Machine::write_port, this,
                            &Machine::interrupt_vector, this);
        if (cpu_ == nullptr) {
            std::cerr << "z80ex_create failed\n";
            std::exit(2);
        }
    }
    ~Machine() { z80ex_destroy(cpu_); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::uint16_t reg(Z80_REG_T r) const { return z80ex_get_reg(cpu_, r); }
    void set(Z80_REG_T r, std::uint16_t value) { z80ex_set_reg(cpu_, r, value); }
    int step() { return z80ex_step(cpu_); }
    bool between_instructions() const { return z80ex_last_op_type(cpu_) == 0; }
    bool halted() const { return z80ex_doing_halt(cpu_) != 0; }
    bool interrupt() { return z80ex_int(cpu_) != 0; }

    // Memory at an address taken modulo 64K.
    std::uint8_t& at(unsigned address) { return memory[address & 0xFFFF]; }

    // Pops a return address into PC, as RET does.
    void simulate_ret() {
        std::uint16_t sp = reg(regSP);
        set(regPC, static_cast<std::uint16_t>(at(sp) | at(sp + 1u) << 8));
        set(regSP, static_cast<std::uint16_t>(sp + 2));
    }

    Image memory;
    std::function<std::uint8_t(std::uint8_t port)> on_input;
    std::function<void(std::uint8_t port, std::uint8_t value)> on_output;

private:
    static Machine& self(void* user) { return *static_cast<Machine*>(user); }
    static Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* user) {
        return self(user).memory[address];
    }
    static void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user) {
        self(user).memory[address] = value;
    }
    static Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD port, void* user) {
        Machine& m = self(user);
        return m.on_input ? m.on_input(static_cast<std::uint8_t>(port & 0xFF)) : 0xFF;
    }
    static void write_port(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user) {
        Machine& m = self(user);
        if (m.on_output) m.on_output(static_cast<std::uint8_t>(port & 0xFF), value);
    }
    static Z80EX_BYTE interrupt_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_ = nullptr;
};

// Compares a program's output with what it should be; in the expectation a
// '#' stands for any upper-case hexadecimal digit.
bool same_output(const std::string& expected, const std::string& actual, Checks& checks,
                 const std::string& what) {
    std::size_t at = 0;
    auto matches = [](char e, char a) { return e == a || (e == '#' && hex_digit_value(a) >= 0); };
    while (at < expected.size() && at < actual.size() && matches(expected[at], actual[at])) ++at;
    if (at == expected.size() && at == actual.size()) {
        checks.pass(what);
        return true;
    }
    std::size_t from = at > 60 ? at - 60 : 0;
    checks.fail(what + ": output differs at character " + std::to_string(at) + "\n  expected: ..." +
                printable(expected.substr(from, 120)) + "\n  actual:   ..." +
                printable(actual.substr(from, 120)));
    return false;
}

// ---------------------------------------------------------------------------
// CP/M 2.2 under a BDOS trap
// ---------------------------------------------------------------------------

struct CpmFile {
    std::string name;  // 11 characters: name and type, blank-filled
    std::vector<std::uint8_t> data;
};

struct CpmRun {
    std::string first_name = "           ";   // FCB at 005CH, 11 characters
    std::string second_name = "           ";  // FCB at 006CH
    std::optional<CpmFile> file;
    std::string keys;  // console input
    long step_limit = 2000000;

    std::string console;
    bool returned = false;  // jumped to 0000H, the warm start
    bool closed = false;
    std::string trouble;
};

constexpr std::uint16_t kBdos = 0x0005;
constexpr std::uint16_t kFcb = 0x005C;

void bdos(Machine& m, CpmRun& run, std::uint16_t& dma) {
    unsigned function = m.reg(regBC) & 0xFF;
    std::uint16_t de = m.reg(regDE);
    unsigned result = 0;
    switch (function) {
        case 1:  // console input, echoed
            if (run.keys.empty()) {
                run.trouble = "console input wanted, none left";
            } else {
                result = static_cast<unsigned char>(run.keys.front());
                run.keys.erase(0, 1);
                run.console += static_cast<char>(result);
            }
            break;
        case 2:  // console output of E
            run.console += static_cast<char>(de & 0xFF);
            break;
        case 9:  // string ended by '$'
            for (unsigned n = 0; m.memory[de] != '$';
                 ++n, de = static_cast<std::uint16_t>(de + 1)) {
                if (n == 65536) {
                    run.trouble = "string without '$'";
                    break;
                }
                run.console += static_cast<char>(m.memory[de]);
            }
            break;
        case 11:  // console status
            result = run.keys.empty() ? 0x00 : 0xFF;
            break;
        case 15: {  // open
            std::string name;
            for (unsigned k = 1; k <= 11; ++k) name += static_cast<char>(m.at(de + k));
            result = run.file && run.file->name == name ? 0 : 0xFF;
            break;
        }
        case 16:  // close
            run.closed = true;
            break;
        case 20: {  // read the next record: extent (FCB+12) and record (FCB+32)
            if (!run.file) {
                run.trouble = "read without a file";
                break;
            }
            std::uint8_t& extent = m.at(de + 12u);
            std::uint8_t& current = m.at(de + 32u);
            std::size_t record = extent * 128u + current;
            std::size_t offset = record * 128;
            if (offset >= run.file->data.size()) {
                result = 1;  // end of file
                break;
            }
            for (std::size_t k = 0; k < 128; ++k) {
                std::size_t from = offset + k;
                m.at(dma + static_cast<unsigned>(k)) =
                    from < run.file->data.size() ? run.file->data[from] : 0x1A;
            }
            if (++current == 128) {
                current = 0;
                ++extent;
            }
            break;
        }
        case 26:  // set the DMA address
            dma = de;
            break;
        default: run.trouble = "BDOS function " + std::to_string(function) + " not provided"; break;
    }
    m.set(regAF, static_cast<std::uint16_t>((m.reg(regAF) & 0xFF) | result << 8));
    m.set(regHL, static_cast<std::uint16_t>(result));
    m.simulate_ret();
}

void run_cpm(const Image& program, CpmRun& run) {
    Machine m(program);
    m.memory[0x0000] = 0xC3;  // JP 0000H: the warm start, trapped below
    m.memory[0x0001] = 0x00;
    m.memory[0x0002] = 0x00;
    m.memory[kBdos] = 0xC9;
    for (unsigned a = kFcb; a < 0x80; ++a) m.memory[a] = 0;
    for (unsigned k = 0; k < 11; ++k) {
        m.memory[kFcb + 1 + k] = static_cast<std::uint8_t>(run.first_name[k]);
        m.memory[kFcb + 17 + k] = static_cast<std::uint8_t>(run.second_name[k]);
    }
    // The CCP calls the program with 0000H on its stack.
    m.memory[0xEFFE] = 0x00;
    m.memory[0xEFFF] = 0x00;
    m.set(regSP, 0xEFFE);
    m.set(regPC, 0x0100);
    m.on_output = [&run](std::uint8_t port, std::uint8_t) {
        run.trouble = "OUT to port " + std::to_string(port);
    };
    m.on_input = [&run](std::uint8_t port) -> std::uint8_t {
        run.trouble = "IN from port " + std::to_string(port);
        return 0xFF;
    };
    std::uint16_t dma = 0x0080;
    for (long steps = 0; run.trouble.empty(); ++steps) {
        if (steps == run.step_limit) {
            run.trouble = "step limit reached at PC " + std::to_string(m.reg(regPC));
            break;
        }
        if (m.between_instructions()) {
            std::uint16_t pc = m.reg(regPC);
            if (pc == 0x0000) {
                run.returned = true;
                break;
            }
            if (pc == kBdos) {
                bdos(m, run, dma);
                continue;
            }
        }
        m.step();
        if (m.halted()) run.trouble = "HALT in a CP/M program";
    }
}

std::string blank_filled(const std::string& name, std::size_t width) {
    std::string field = name.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// The dump that cpm_dump must print for a file, worked out from its bytes:
// every record (the last one filled with 1AH) in lines of 16 bytes, the
// offset in hex, the bytes in hex, the bytes as text ('.' for control
// characters and 7FH up), then the number of records and the 16-bit sum.
// A key that stops the dump is echoed by the BDOS when the program takes it.
std::string expected_dump(const std::vector<std::uint8_t>& data, unsigned start,
                          std::size_t records, const std::string& stopped_by = "") {
    std::vector<std::uint8_t> padded = data;
    padded.resize(records * 128, 0x1A);
    std::string text;
    char buffer[16];
    unsigned sum = 0;
    unsigned offset = start;
    for (std::size_t line = 0; line < records * 8; ++line) {
        std::snprintf(buffer, sizeof buffer, "%04X:", offset & 0xFFFF);
        text += buffer;
        for (std::size_t k = 0; k < 16; ++k) {
            std::uint8_t b = padded[line * 16 + k];
            std::snprintf(buffer, sizeof buffer, " %02X", b);
            text += buffer;
            sum += b;
        }
        text += "  ";
        for (std::size_t k = 0; k < 16; ++k) {
            std::uint8_t b = padded[line * 16 + k];
            text += b < 0x20 || b >= 0x7F ? '.' : static_cast<char>(b);
        }
        text += "\r\n";
        offset += 16;
    }
    if (!stopped_by.empty()) text += stopped_by + "\r\n*** stopped\r\n";
    std::snprintf(buffer, sizeof buffer, "%04X", sum & 0xFFFF);
    text += "records: " + std::to_string(records) + ", sum: " + buffer + "\r\n";
    return text;
}

void test_hello(const Image& image, Checks& checks) {
    CpmRun run;
    run.step_limit = 10000;
    run_cpm(image, run);
    checks.expect(run.trouble.empty(), "hello: runs without trouble " + run.trouble);
    checks.expect(run.returned, "hello: returns to CP/M");
    same_output("Hello, world!\r\n", run.console, checks, "hello: prints its greeting");
}

void test_cpm_dump(const Image& image, Checks& checks) {
    // 1300 bytes: eleven records, the last one partly filler; every byte
    // value occurs, printable or not.
    std::vector<std::uint8_t> data;
    for (unsigned i = 0; i < 1300; ++i) data.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));

    const std::vector<std::uint8_t> empty;

    struct Case {
        const char* what;
        const char* first;   // file name on the command line, as the CCP puts it in the FCB
        const char* second;  // second argument: the start offset
        const std::vector<std::uint8_t>* file;
        const char* keys;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"dumps a file from offset 0000", "TEST    BIN", "", &data, "",
         expected_dump(data, 0x0000, 11)},
        {"dumps a file from offset 0100", "TEST    BIN", "100", &data, "",
         expected_dump(data, 0x0100, 11)},
        {"offset of four digits, counting past FFFF", "TEST    BIN", "FC00", &data, "",
         expected_dump(data, 0xFC00, 11)},
        {"a key stops the dump after a record", "TEST    BIN", "", &data, "x",
         expected_dump(data, 0x0000, 1, "x")},
        {"an empty file", "TEST    BIN", "", &empty, "", expected_dump(empty, 0, 0)},
        {"no file name: usage", "", "", &data, "", "usage: DUMP name.typ [offset]\r\n"},
        {"a file that is not there", "NOFILE  TXT", "", &data, "", "no such file\r\n"},
        {"an offset with a bad digit", "TEST    BIN", "12G", &data, "",
         "the offset must be a hex number\r\n"},
        {"an offset with a character between 9 and A", "TEST    BIN", "1:", &data, "",
         "the offset must be a hex number\r\n"},
    };
    for (const Case& c : cases) {
        CpmRun run;
        run.first_name = blank_filled(c.first, 11);
        run.second_name = blank_filled(c.second, 11);
        run.file = CpmFile{"TEST    BIN", *c.file};
        run.keys = c.keys;
        run_cpm(image, run);
        std::string what = std::string("cpm_dump: ") + c.what;
        if (!checks.expect(run.trouble.empty() && run.returned,
                           what + ": runs and returns to CP/M " + run.trouble)) {
            continue;
        }
        checks.expect(run.keys.empty(), what + ": takes away every key pressed");
        checks.expect(run.closed == (c.expected.find("records:") != std::string::npos),
                      what + ": closes the file exactly when it opened one");
        same_output(c.expected, run.console, checks, what);
    }
}

void test_mathlib(const Image& image, Checks& checks) {
    const int failures_before = checks.failures();
    Machine m(image);
    std::string report;
    std::string trouble;
    m.on_output = [&](std::uint8_t port, std::uint8_t value) {
        if (port == 1) {
            report += static_cast<char>(value);
        } else {
            trouble = "OUT to port " + std::to_string(port);
        }
    };
    m.on_input = [&](std::uint8_t port) -> std::uint8_t {
        trouble = "IN from port " + std::to_string(port);
        return 0xFF;
    };
    m.memory[0xFF00] = 0x11;  // so that the driver must write all three
    m.memory[0xFF01] = 0x22;
    m.memory[0xFF02] = 0x33;
    m.set(regPC, 0x0100);
    long steps = 0;
    while (trouble.empty() && !m.halted()) {
        if (++steps > 5000000) {
            trouble = "step limit reached at PC " + std::to_string(m.reg(regPC));
            break;
        }
        m.step();
    }
    checks.expect(trouble.empty(), "mathlib: runs to its HALT " + trouble);
    checks.expect(m.memory[0xFF02] == 0xA5, "mathlib: completion mark A5H at 0FF02H");
    checks.expect(m.memory[0xFF01] == 47,
                  "mathlib: 47 checks run (0FF01H = " + std::to_string(m.memory[0xFF01]) + ")");
    checks.expect(m.memory[0xFF00] == 0,
                  "mathlib: no check failed (0FF00H = " + std::to_string(m.memory[0xFF00]) + ")");
    std::size_t ok_lines = 0;
    for (std::size_t at = report.find("\nok   "); at != std::string::npos;
         at = report.find("\nok   ", at + 1)) {
        ++ok_lines;
    }
    checks.expect(report.rfind("MATHLIB self-test\r\n", 0) == 0 && ok_lines == 47 &&
                      report.find("FAIL") == std::string::npos,
                  "mathlib: report has the heading and 47 lines 'ok', none 'FAIL'");
    const std::string tail = "checks: 47, failed: 0\r\nPASS\r\n";
    checks.expect(report.size() >= tail.size() &&
                      report.compare(report.size() - tail.size(), tail.size(), tail) == 0,
                  "mathlib: report ends with the totals and PASS");
    checks.expect(report.find("\r\nok   1 mul16 1234H*5678H high\r\n") != std::string::npos &&
                      report.find("\r\nok   47 bitrev B4H\r\n") != std::string::npos,
                  "mathlib: the first and the last check are reported by number and name");
    if (checks.failures() != failures_before) std::cerr << "mathlib report:\n" << report << "\n";
}

// ---------------------------------------------------------------------------
// The monitor on a polled serial line, with a timer interrupt
// ---------------------------------------------------------------------------

void test_monitor(const Image& image, Checks& checks) {
    // The session: each entry is what is typed and what the monitor must
    // answer after its prompt '>', the echo of the line included (upper
    // case; a rubout echoes backspace, blank, backspace).
    const std::vector<std::pair<std::string, std::string>> session = {
        {"h\r",
         "H\r\n"
         "? or H          this list\r\n"
         "D addr [n]      dump memory\r\n"
         "E addr b ...    enter bytes\r\n"
         "F addr n b      fill\r\n"
         "M from to n     move\r\n"
         "S addr n b      search\r\n"
         "C addr n        sum of bytes\r\n"
         "G addr          go, RET returns\r\n"
         "I port          input\r\n"
         "O port b        output\r\n"
         "R               registers\r\n"
         "X               resume after RST 28H\r\n"
         "T               timer ticks\r\n"},
        {"F 9000 20 AA\r", "F 9000 20 AA\r\n"},
        {"E 9000 48 45 4C 4C 4F 2C 20 5A 38 30 21\r",
         "E 9000 48 45 4C 4C 4F 2C 20 5A 38 30 21\r\n"},
        {"D 9000 20\r",
         "D 9000 20\r\n"
         "9000: 48 45 4C 4C 4F 2C 20 5A 38 30 21 AA AA AA AA AA  HELLO, Z80!.....\r\n"
         "9010: AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA  ................\r\n"},
        {"S 9000 20 4C\r", "S 9000 20 4C\r\n9002 9003 \r\n"},
        {"s 9000 20 77\r", "S 9000 20 77\r\nnot found\r\n"},
        // 48+45+4C+4C+4F+2C+20+5A+38+30+21 = 2A3H, and five times AAH = 352H
        {"C 9000 10\r", "C 9000 10\r\n05F5\r\n"},
        // Moving up over itself: LDDR from the end.
        {"M 9000 9004 C\r", "M 9000 9004 C\r\n"},
        {"D 9000 10\r",
         "D 9000 10\r\n"
         "9000: 48 45 4C 4C 48 45 4C 4C 4F 2C 20 5A 38 30 21 AA  HELLHELLO, Z80!.\r\n"},
        // Moving down: LDIR.  Then a fill, and bytes entered after a rubout.
        {"M 9004 8F00 4\r", "M 9004 8F00 4\r\n"},
        {"F 8F04 4 7F\r", "F 8F04 4 7F\r\n"},
        {"E 8F08 1\x08 22 7E\r", "E 8F08 1\x08 \x08 22 7E\r\n"},
        {"d 8F00 1\r",
         "D 8F00 1\r\n"
         "8F00: 48 45 4C 4C 7F 7F 7F 7F 22 7E 00 00 00 00 00 00  HELL....\"~......\r\n"},
        // LD A,'*'  RST 08H  LD HL,1234H  LD BC,5678H  RST 28H  LD A,B  RST 08H
        // LD A,L  RST 08H  RET
        {"E 8000 3E 2A CF 21 34 12 01 78 56 EF 78 CF 7D CF C9\r",
         "E 8000 3E 2A CF 21 34 12 01 78 56 EF 78 CF 7D CF C9\r\n"},
        {"G 8000\r",
         "G 8000\r\n"
         "*Break at 8009\r\n"
         "PC=8009 SP=#### AF=2A## BC=5678 DE=#### HL=1234 IX=#### IY=8000 \r\n"},
        {"R\r", "R\r\nPC=8009 SP=#### AF=2A## BC=5678 DE=#### HL=1234 IX=#### IY=8000 \r\n"},
        // Resumed behind the RST 28H with B and L restored: prints 'V' and '4'.
        {"X\r", "X\r\nV4"},
        {"I 10\r", "I 10\r\n5A\r\n"},
        {"O 10 55\r", "O 10 55\r\n"},
        {"T\r", "T\r\n####\r\n"},
        {"\r", "\r\n"},
        {"Z\r", "Z\r\n?\r\n"},
        {"DX\r", "DX\r\n?\r\n"},
        {"D\r", "D\r\n?\r\n"},
        {"1\r", "1\r\n?\r\n"},
        {"\x7f\x08Q\r", "Q\r\n?\r\n"},
    };
    std::string input;
    std::string expected = "ZMON 1.0 - H for help\r\n";
    for (const auto& [typed, answer] : session) {
        input += typed;
        expected += ">" + answer;
    }
    expected += ">";

    Machine m(image);
    std::deque<char> line(input.begin(), input.end());
    std::string output;
    std::vector<unsigned> sio_setup;
    std::vector<std::pair<unsigned, unsigned>> port_writes;
    std::string trouble;
    int idle_polls = 0;
    bool waiting = false;
    m.on_input = [&](std::uint8_t port) -> std::uint8_t {
        switch (port) {
            case 0x00:  // status: bit 0 a character has arrived, bit 1 transmitter free
                if (line.empty() && ++idle_polls > 2000) waiting = true;
                return static_cast<std::uint8_t>((line.empty() ? 0 : 1) | 2);
            case 0x01: {
                if (line.empty()) {
                    trouble = "data port read with no character";
                    return 0;
                }
                char c = line.front();
                line.pop_front();
                idle_polls = 0;
                return static_cast<std::uint8_t>(c);
            }
            case 0x10: return 0x5A;
            default: trouble = "IN from port " + std::to_string(port); return 0xFF;
        }
    };
    m.on_output = [&](std::uint8_t port, std::uint8_t value) {
        if (port == 0x01) {
            output += static_cast<char>(value);
        } else if (port == 0x02) {
            sio_setup.push_back(value);
        } else {
            port_writes.emplace_back(port, value);
        }
    };
    long steps = 0;
    long tstates = 0;
    long next_tick = 20000;
    bool tick_pending = false;
    while (trouble.empty() && !waiting) {
        if (++steps > 20000000) {
            trouble = "step limit reached at PC " + std::to_string(m.reg(regPC));
            break;
        }
        tstates += m.step();
        if (m.halted()) trouble = "HALT";
        if (tstates >= next_tick) {
            next_tick += 20000;
            tick_pending = true;
        }
        if (tick_pending && m.between_instructions() && m.interrupt()) tick_pending = false;
    }
    checks.expect(trouble.empty(), "monitor: runs the session without trouble " + trouble);
    checks.expect(line.empty(), "monitor: reads the whole session");
    checks.expect(sio_setup == std::vector<unsigned>{0x18, 0x04, 0x44, 0x03, 0xC1, 0x05, 0x68},
                  "monitor: sets up the serial chip with its seven bytes");
    checks.expect(port_writes == std::vector<std::pair<unsigned, unsigned>>{{0x10, 0x55}},
                  "monitor: O 10 55 writes 55H to port 10H, and nothing else is written");
    same_output(expected, output, checks, "monitor: answers the session");
    std::size_t at = output.find("\r\n>T\r\n");
    unsigned ticks =
        at == std::string::npos ? 0 : std::stoul(output.substr(at + 6, 4), nullptr, 16);
    checks.expect(ticks > 0, "monitor: the timer interrupt counted " + std::to_string(ticks) +
                                 " ticks before T");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: emulator_test RAVLIN EXAMPLES_DIR\n";
        return 2;
    }
    const fs::path ravlin = fs::absolute(argv[1]);
    const fs::path examples = fs::absolute(argv[2]);
    Checks checks;
    const std::vector<std::pair<const char*, void (*)(const Image&, Checks&)>> programs = {
        {"hello", test_hello},
        {"mathlib", test_mathlib},
        {"cpm_dump", test_cpm_dump},
        {"monitor", test_monitor},
    };
    for (const auto& [name, test] : programs) {
        auto image = assemble(ravlin, examples / (std::string(name) + ".asm"), checks);
        if (image) test(*image, checks);
    }
    if (checks.failures() != 0) {
        std::cerr << checks.failures() << " check(s) failed\n";
        return 1;
    }
    std::cout << "all checks passed\n";
    return 0;
}
