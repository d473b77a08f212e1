// Runs of the real ravlin binary at the edges of what a host gives it: outputs
// that name one file, too little memory, small stacks, p= and w= values with
// signs and blanks, and the ends of the listing's 16-bit page counters. The
// expected listings and object files are built here from their layouts; the big
// inputs are generated, not stored.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/text.h"
#include "support/work_directory.h"

namespace fs = std::filesystem;

namespace {

// AddressSanitizer reserves terabytes of address space for its shadow memory, so
// a build with it cannot run under ulimit -v at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Expected output, from the listing and object-file layouts.

std::string hex(unsigned value, int digits) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = DIGITS[value & 0xF];
        value >>= 4;
    }
    return text;
}

// A page header: the heading, the title field of width - 34 characters (the
// title cut or filled with blanks), the page number and an empty line; a form
// feed first when asked.
std::string page_header(unsigned page, bool form_feed, std::string_view title = "",
                        unsigned width = 80) {
    size_t field = width > 34 ? width - 34 : 0;
    std::string text = form_feed ? "\f" : "";
    text += "TALVERIN Z80 ASSEMBLER: ";
    std::string_view shown = title.substr(0, std::min(title.size(), field));
    text += shown;
    text.append(field - shown.size(), ' ');
    text += cat("PAGE: ", std::to_string(page), "\n\n");
    return text;
}

// One listed statement: address, six byte fields, the '+' mark, the 16-bit line
// number in five columns, two blanks and the line.
std::string listing_row(unsigned address, const Bytes& bytes, unsigned line,
                        std::string_view text) {
    std::string row = hex(address & 0xFFFF, 4);
    row += ' ';
    for (size_t i = 0; i < 6; ++i) row += i < bytes.size() ? cat(" ", hex(bytes[i], 2)) : "   ";
    row += ' ';
    row += bytes.size() > 6 ? '+' : ' ';
    std::string number = std::to_string(line & 0xFFFF);
    row.append(5 - number.size(), ' ');
    row += number;
    row += "  ";
    row += text;
    row += '\n';
    return row;
}

// S1 records of 32 bytes from an address, without the end record.
std::string s_records(unsigned address, const Bytes& bytes) {
    std::string text;
    for (size_t start = 0; start < bytes.size(); start += 32) {
        size_t n = std::min<size_t>(32, bytes.size() - start);
        unsigned sum = static_cast<unsigned>(n) + 3 + (address >> 8) + (address & 0xFF);
        text += cat("S1", hex(static_cast<unsigned>(n) + 3, 2), hex(address, 4));
        for (size_t i = start; i < start + n; ++i) {
            text += hex(bytes[i], 2);
            sum += bytes[i];
        }
        text += hex(~sum & 0xFF, 2);
        text += '\n';
        address = (address + static_cast<unsigned>(n)) & 0xFFFF;
    }
    return text;
}

constexpr std::string_view S_END = "S9030000FC\n";

std::string pass_messages(unsigned errors) {
    return cat("Pass 1... Pass 2... ", std::to_string(errors), " error(s).\n");
}

// Compares big texts without printing megabytes.
::testing::AssertionResult same_text(std::string_view actual, std::string_view expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    auto excerpt = [at](std::string_view text) {
        std::string shown;
        for (size_t i = at > 40 ? at - 40 : 0; i < text.size() && i < at + 40; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            shown +=
                c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : cat("\\x", hex(c, 2));
        }
        return shown;
    };
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " (actual) and " << expected.size()
           << " (expected), first difference at byte " << at << "\n  actual:   \""
           << excerpt(actual) << "\"\n  expected: \"" << excerpt(expected) << "\"";
}

// ---------------------------------------------------------------------------
// The fixture: a fresh directory per test, the binary run inside it.

class BinaryRun : public WorkDirectoryTest {
protected:
    // Runs ravlin in the work directory with the words of ARGS, under the
    // launch's limits, if any.
    RunResult run(const std::string& args, const Launch& launch = {}) {
        return run_binary(args, launch);
    }
    // The limits of ulimit -v and ulimit -s, in KiB.
    static Launch address_space(unsigned long kib) {
        Launch launch;
        launch.address_space_kib = kib;
        return launch;
    }
    static Launch stack(unsigned long kib) {
        Launch launch;
        launch.stack_kib = kib;
        return launch;
    }
};

// ---------------------------------------------------------------------------
// An object file that is the listing under another name.

class OutputsNamingOneFile : public BinaryRun {
protected:
    void SetUp() override {
        if (!POSIX_HOST) {
            GTEST_SKIP()
                << "skipped: making a symbolic link on Windows needs a privilege that a "
                   "test cannot count on; the golden cases file_win_* hold other spellings";
        }
        BinaryRun::SetUp();
    }
};

TEST_F(OutputsNamingOneFile, LinksAndOtherSpellingsOfTheListingAreRefused) {
    struct Case {
        const char* what;
        const char* args;
        const char* shown_path;  // the object file's path as built
        const char* listing;     // the file the listing was opened as
    };
    const Case cases[] = {
        // obj.HEX is a symbolic link to prog.LST, which only the run creates.
        {"a link to the derived listing", "prog.asm -f c=obj", "obj.HEX", "prog.LST"},
        // The listing is opened through the link lst.LST, so it is prog.HEX itself.
        {"a listing opened through a link to the object file", "prog.asm -f l=lst", "prog.HEX",
         "prog.HEX"},
        {"a hard link to the listing", "prog.asm -f l=mine.LST c=hard", "hard.HEX", "mine.LST"},
        {"a path through a directory", "prog.asm -f l=list c=sub/../list.LST", "sub/../list.LST",
         "list.LST"},
    };
    const std::string source = "\tLD A,1\n\tNOP\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        write_file("prog.asm", source);
        write_file("mine.LST", "old listing\n");
        fs::create_symlink("prog.LST", dir / "obj.HEX");
        fs::create_symlink("prog.HEX", dir / "lst.LST");
        fs::create_hard_link(dir / "mine.LST", dir / "hard.HEX");
        const std::set<std::string> before = files();

        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, cat("Unable to access: '", c.shown_path, "'\n"));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(c.listing), "") << "the listing keeps what its opening left";
        std::set<std::string> after = before;
        after.insert(c.listing);
        EXPECT_EQ(files(), after) << "no other file is created";
        EXPECT_TRUE(fs::is_symlink(dir / "obj.HEX"));
        EXPECT_TRUE(fs::is_symlink(dir / "lst.LST"));
        EXPECT_EQ(read_file("prog.asm"), source);
    }
}

// ---------------------------------------------------------------------------
// A source whose size cannot be told beforehand (a named pipe) is read whole,
// over many reads.

class SourceStream : public BinaryRun {
protected:
    void SetUp() override {
        if (!POSIX_HOST) GTEST_SKIP() << "skipped: Windows has no named pipes in its file system";
        BinaryRun::SetUp();
    }
};

TEST_F(SourceStream, NamedPipeIsReadToItsEnd) {
    std::string text;
    Bytes bytes;
    for (unsigned i = 0; text.size() < 300000; ++i) {
        text += cat("\tDB\t", std::to_string(i & 0xFF), "\n");
        bytes.push_back(static_cast<uint8_t>(i));
    }
    write_file("text.txt", text);
#ifndef _WIN32
    const fs::path pipe = dir / "pipe.asm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // The writer waits for ravlin to open the pipe. Should ravlin not read it
    // all, the test reads the rest after the run, so that the writer ends.
    std::thread writer([&] { write_file(pipe, text); });
    RunResult r = run("pipe.asm");
    int rest = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (rest >= 0) {
        ::fcntl(rest, F_SETFL, 0);
        char drained[4096];
        while (::read(rest, drained, sizeof drained) > 0) {
        }
        ::close(rest);
    }
    writer.join();
#else
    RunResult r;
#endif
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));
    EXPECT_TRUE(same_text(read_file("pipe.HEX"), cat(s_records(0, bytes), S_END)));
}

// ---------------------------------------------------------------------------
// Too little memory: every way a source can exhaust it ends in one message and
// status 255, with the outputs kept as far as they got.

class MemoryLimit : public BinaryRun {
protected:
    void SetUp() override {
        if (!POSIX_HOST) {
            GTEST_SKIP() << "skipped: the harness limits memory with setrlimit (ulimit -v), "
                            "which Windows does not have";
        }
        if (ADDRESS_SANITIZER) {
            GTEST_SKIP()
                << "skipped: AddressSanitizer reserves its shadow memory up front, so ulimit -v "
                   "cannot limit this build; the release builds run this test";
        }
        BinaryRun::SetUp();
    }
};

// DW with 20,000,000 commas stores 40,000,002 zero bytes: a statement's bytes
// cost their own size, so the run fits in 100 MB with the 20 MB source and the
// listed line.
TEST_F(MemoryLimit, DwOfTwentyMillionCommasAssemblesIn100MB) {
    const std::string line = cat(" DW ", std::string(20000000, ','));
    write_file("big.asm", cat(line, "\n"));
    RunResult r = run("big.asm", address_space(100000));
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, pass_messages(1));

    // The empty item after the last comma is error 6; the line is listed for it.
    std::string listing = read_file("big.LST");
    std::string expected = cat(page_header(1, false), listing_row(0, Bytes(7, 0), 1, line),
                               "  ** ERROR ** - 6 - Invalid expression syntax\n",
                               "\n1 error(s) occured in this assembly.\n");
    EXPECT_TRUE(same_text(listing, expected));
    listing.clear();
    listing.shrink_to_fit();

    // 1,250,000 records of 32 zero bytes, one of 2, and the end record.
    std::string object = read_file("big.HEX");
    const std::string zeros(64, '0');
    size_t at = 0;
    unsigned address = 0;
    bool same = true;
    for (unsigned record = 0; record < 1250000 && same; ++record) {
        unsigned sum = 0x23 + (address >> 8) + (address & 0xFF);
        std::string expected_record =
            cat("S123", hex(address, 4), zeros, hex(~sum & 0xFF, 2), "\n");
        same = object.compare(at, expected_record.size(), expected_record) == 0;
        EXPECT_TRUE(same) << "record " << record << ": " << object.substr(at, 80);
        at += expected_record.size();
        address = (address + 32) & 0xFFFF;
    }
    EXPECT_TRUE(same_text(std::string_view(object).substr(std::min(at, object.size())),
                          cat(s_records(address, Bytes(2, 0)), S_END)));
}

TEST_F(MemoryLimit, StatementTooBigForMemoryEndsPassOne) {
    write_file("big.asm", cat(" DW ", std::string(20000000, ','), "\n"));
    RunResult r = run("big.asm -f", address_space(50000));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Pass 1... Out of memory\n");
    EXPECT_EQ(read_file("big.LST"), "");
    EXPECT_EQ(read_file("big.HEX"), "");
    EXPECT_EQ(files(), (std::set<std::string>{"big.asm", "big.LST", "big.HEX"}));
}

// The 40 MB comment line fits once in pass 1, but listing it in pass 2 needs a
// second copy: the outputs keep every line and record written before it.
TEST_F(MemoryLimit, OutOfMemoryInPassTwoKeepsTheOutputsAsFarAsTheyGot) {
    std::string head;
    for (int i = 0; i < 100; ++i) head += " NOP\n";
    head += " NOP ;";
    write_file("long.asm", head);
    fs::resize_file(dir / "long.asm", head.size() + 40000000);  // the comment: zero bytes
    {
        std::ofstream tail(dir / "long.asm", std::ios::binary | std::ios::app);
        tail << "\n NOP\n";
    }
    RunResult r = run("long.asm -f", address_space(70000));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Pass 1... Pass 2... Out of memory\n");

    // 57 statements a page; line 101 may have begun, without its text.
    std::string expected;
    for (unsigned line = 1; line <= 100; ++line) {
        if ((line - 1) % 57 == 0) expected += page_header((line - 1) / 57 + 1, line != 1);
        expected += listing_row(line - 1, {0x00}, line, " NOP");
    }
    std::string listing = read_file("long.LST");
    ASSERT_GE(listing.size(), expected.size());
    EXPECT_TRUE(same_text(std::string_view(listing).substr(0, expected.size()), expected));
    std::string begun = listing.substr(expected.size());
    std::string row_101 = listing_row(100, {0x00}, 101, "").substr(0, 32);
    EXPECT_TRUE(begun.size() <= 32 && row_101.compare(0, begun.size(), begun) == 0)
        << "after the 100 lines: \"" << begun.substr(0, 80) << "\"";

    // Three full records of the 100 NOPs went out; the last four bytes were still
    // pending, and there is no end record.
    EXPECT_EQ(read_file("long.HEX"), s_records(0, Bytes(96, 0x00)));
}

TEST_F(MemoryLimit, SourceTooBigForMemoryIsOutOfMemoryBeforeAnyOutput) {
    write_file("huge.asm", " NOP\n");
    fs::resize_file(dir / "huge.asm", 200000000);  // sparse: no disk is used
    RunResult r = run("huge.asm -f", address_space(100000));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Out of memory\n");
    EXPECT_EQ(files(), std::set<std::string>{"huge.asm"});
}

TEST_F(MemoryLimit, SymbolTableThatCannotGrowIsAnOverflow) {
    std::string source;
    // 800,000 names: their 12 MB of source fits in the 30 MB allowed, but not
    // with their table beside it.
    for (int i = 0; i < 800000; ++i) source += cat("L", std::to_string(1000000 + i), " EQU 1\n");
    write_file("syms.asm", source);
    RunResult r = run("syms.asm -f", address_space(30000));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Pass 1... Symbol table overflow") << "no line end after it";
    EXPECT_EQ(read_file("syms.LST"), "");
    EXPECT_EQ(read_file("syms.HEX"), "");
}

// A full leaf's worth of names and then 100,000 names above them, each below
// the one before: their 1.4 MB of source and their table fit in the 30 MB in
// which 800,000 ascending names overflow.
TEST_F(MemoryLimit, DescendingNamesAboveAFullLeafFitAsOthersDo) {
    std::string source;
    for (int i = 0; i < 61; ++i) source += cat("A", std::to_string(100000 + i), " EQU 1\n");
    for (int i = 100000; i > 0; --i) source += cat("Z", std::to_string(1000000 + i), " EQU 1\n");
    write_file("down.asm", source);
    RunResult r = run("down.asm -f", address_space(30000));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, pass_messages(0));
}

// ---------------------------------------------------------------------------
// Small stacks. The release builds run in the limits a user may set: 64 KiB for a
// one-line source, 256 KiB for expressions nested as deeply as they may be. A
// sanitizer build has several times larger frames (no inlining, red zones round
// every local array; the deepest nesting takes 128 to 192 KiB in the g++ ASan
// build against 32 to 40 KiB in release), so it runs the same sources in four
// times the stack: that still finds unbounded recursion or a big stack buffer.

unsigned stack_limit_kib(unsigned release_limit) {
    return ADDRESS_SANITIZER ? 4 * release_limit : release_limit;
}

class SmallStack : public BinaryRun {
protected:
    void SetUp() override {
        if (!POSIX_HOST) {
            GTEST_SKIP() << "skipped: a Windows program's stack size is fixed when it is linked; "
                            "the harness cannot lower it (ulimit -s) for one run";
        }
        BinaryRun::SetUp();
    }
};

TEST_F(SmallStack, OneLineSourceRunsIn64KiB) {
    write_file("one.asm", "\tLD A,1\n");
    RunResult r = run("one.asm -f -s", stack(stack_limit_kib(64)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));
    EXPECT_EQ(read_file("one.LST"),
              cat(page_header(1, false), listing_row(0, {0x3E, 0x01}, 1, "\tLD A,1")));
    EXPECT_EQ(read_file("one.HEX"), cat(s_records(0, {0x3E, 0x01}), S_END));
}

TEST_F(SmallStack, ExpressionsNestedToTheLimitRunIn256KiB) {
    auto nest = [](size_t depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += open;
        text += inner;
        for (size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    struct Line {
        std::string text;
        Bytes bytes;
        int error;
    };
    // An expression may nest 512 levels: the whole expression is one, and each
    // parenthesis, prefix operator or right operand inside it adds one. An
    // instruction's operand parentheses are the operand's own; an index
    // register's displacement is a right operand.
    const std::vector<Line> lines = {
        {cat(" DB ", nest(511, "(", "7", ")")), {0x07}, 0},
        {cat(" DB ", nest(511, "-", "5", "")), {0xFB}, 0},
        {cat(" DW ", nest(511, "(", "1234H", ")")), {0x34, 0x12}, 0},
        {cat(" JP ", nest(511, "~", "0", "")), {0xC3, 0xFF, 0xFF}, 0},
        {cat(" LD A,", nest(511, "-", "1", "")), {0x3E, 0xFF}, 0},
        {cat(" LD A,(", nest(511, "(", "1", ")"), ")"), {0x3A, 0x01, 0x00}, 0},
        {cat(" LD HL,(", nest(511, "(", "2", ")"), ")"), {0x2A, 0x02, 0x00}, 0},
        {cat(" LD (IX+", nest(510, "(", "3", ")"), "),A"), {0xDD, 0x77, 0x03}, 0},
        {cat(" DB 1+", nest(255, "(1+", "1", ")")), {0x01}, 0},  // 257: two levels a parenthesis
        // One level more is refused.
        {cat(" DB ", nest(512, "(", "7", ")")), {0x00}, 6},
    };
    std::string source;
    for (const Line& line : lines) source += cat(line.text, "\n");
    write_file("deep.asm", source);
    RunResult r = run("deep.asm -f", stack(stack_limit_kib(256)));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, pass_messages(1));

    std::string expected = page_header(1, false);
    Bytes all;
    unsigned address = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        expected +=
            listing_row(address, lines[i].bytes, static_cast<unsigned>(i + 1), lines[i].text);
        if (lines[i].error != 0) expected += "  ** ERROR ** - 6 - Invalid expression syntax\n";
        address += static_cast<unsigned>(lines[i].bytes.size());
        all.insert(all.end(), lines[i].bytes.begin(), lines[i].bytes.end());
    }
    expected += "\n1 error(s) occured in this assembly.\n";
    EXPECT_TRUE(same_text(read_file("deep.LST"), expected));
    EXPECT_EQ(read_file("deep.HEX"), cat(s_records(0, all), S_END));
}

// ---------------------------------------------------------------------------
// p= and w= take a decimal value the platform's way: leading blanks and tabs are
// skipped, then one optional sign, then digits up to the first non-digit; the
// value wraps at 16 bits, and a text without digits is 0.

using PageSettings = BinaryRun;

TEST_F(PageSettings, SignsAndLeadingBlanksOfPageLengthAndWidth) {
    struct Case {
        const char* setting;  // one argument, blanks and all
        unsigned per_page;    // listed statements per page (0: no page breaks here)
        unsigned width;       // page width
    };
    const Case cases[] = {
        {"p=+5", 2, 80},        {"p= 5", 2, 80},     {"p=\t5", 2, 80},
        {"p= \t +5", 2, 80},    {"p=5 ", 2, 80},     {"p=-65530", 3, 80},  // -65530 wraps to 6
        {"p=\t-65529", 4, 80},                                             // to 7
        {"p=+-5", 0, 80},  // no digit after the sign: 0, 65,533 statements a page
        {"p=- 5", 0, 80},       {"p=-\t5", 0, 80},   {"w=+40", 0, 40},
        {"w= 40", 0, 40},       {"w=\t\t40", 0, 40}, {"w=-65496", 0, 40},  // wraps to 40
        {"w= \t-65496", 0, 40}, {"w=+ 40", 0, 0},  // 0: no title field at all
        {"w=-+40", 0, 0},
    };
    const std::string title = "A TITLE LONGER THAN THE FORTY-SIX COLUMNS OF ITS FIELD";
    std::string source = cat("\tTITLE\t'", title, "'\n");
    for (int i = 0; i < 7; ++i) source += "\tNOP\n";
    write_file("prog.asm", source);
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.setting));
        RunResult r = run_binary_words({"prog.asm", "-f", c.setting});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));
        std::string expected;
        unsigned page = 0;
        for (unsigned line = 2; line <= 8; ++line) {
            unsigned index = line - 2;  // the TITLE line is not listed
            if (index == 0 || (c.per_page != 0 && index % c.per_page == 0)) {
                ++page;
                expected += page_header(page, page > 1, title, c.width);
            }
            expected += listing_row(index, {0x00}, line, "\tNOP");
        }
        EXPECT_TRUE(same_text(read_file("prog.LST"), expected));
    }
}

// ---------------------------------------------------------------------------
// The listing's page counters are 16 bits wide: the line count down to a page
// break, and the page number.

using Paging = BinaryRun;

TEST_F(Paging, StatementsPerPageAtTheEndsOfTheLineCounter) {
    constexpr unsigned LINES = 2 * 65536 + 10;
    write_file("lines.asm", std::string(LINES, '\n'));
    struct Case {
        const char* p;
        unsigned per_page;  // 0: never a page break
    };
    const Case cases[] = {{"p=1", 0}, {"p=2", 65535}, {"p=3", 65536}, {"p=0", 65533}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        RunResult r = run(cat("lines.asm -f ", c.p));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));
        std::string expected;
        unsigned page = 0;
        for (unsigned line = 1; line <= LINES; ++line) {
            if (line == 1 || (c.per_page != 0 && (line - 1) % c.per_page == 0)) {
                ++page;
                expected += page_header(page, page > 1);
            }
            expected += listing_row(0, {}, line, "");
        }
        EXPECT_TRUE(same_text(read_file("lines.LST"), expected));
    }
}

// p=4 puts one statement on each page. After page 65,535 comes page 0, and as
// only a page number of 0 goes without a form feed, so does the page after it.
TEST_F(Paging, PageNumbersPast65535WrapToZero) {
    constexpr unsigned LINES = 65540;
    write_file("pages.asm", std::string(LINES, '\n'));
    RunResult r = run("pages.asm -f p=4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));
    std::string expected;
    for (unsigned line = 1; line <= LINES; ++line) {
        unsigned shown = line & 0xFFFF;  // the page number of this page
        unsigned before = (line - 1) & 0xFFFF;
        expected += page_header(shown, before != 0);
        expected += listing_row(0, {}, line, "");
    }
    std::string listing = read_file("pages.LST");
    EXPECT_NE(listing.find("PAGE: 65535\n\n0000                     65535  \n\fTALVERIN"),
              std::string::npos);
    EXPECT_NE(listing.find("PAGE: 0\n\n0000                         0  \nTALVERIN Z80 ASSEMBLER: "),
              std::string::npos);
    EXPECT_TRUE(same_text(listing, expected));
}

}  // namespace
