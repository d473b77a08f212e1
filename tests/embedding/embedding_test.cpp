// The assembler embedded the way an emulator or an editor would use it: one
// buffer of source in, the listing, the object file, the messages and the
// status back, through ravlin.h alone (the build gives this program no other
// header of the assembler). Every expected byte, record and listing line is
// worked out by hand from the Z80 encodings and the output rules.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ravlin.h"

namespace {

// An emulator's loader: a program with an ORG, a backward JR and END with a
// start address.
const char* const kBlink =
    "; blink: toggles bit 0 of port 1 forever\n"
    "        ORG 100H\n"
    "START:  LD A,1\n"
    "LOOP:   OUT (1),A\n"
    "        XOR 1\n"
    "        JR LOOP\n"
    "        END START\n";

TEST(Embedding, AProgramWithoutErrorsGivesItsRecords) {
    // 0100 3E 01 LD A,1; 0102 D3 01 OUT (1),A; 0104 EE 01 XOR 1;
    // 0106 18 FA JR LOOP (0102 - 0108 = -6). One S1 record of 8 bytes: count
    // 0B; count, address and data add up to 320H, so the checksum is FF - 20H.
    ravlin::Assembly result = ravlin::assemble(kBlink);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.object, "S10B01003E01D301EE0118FADF\nS9030000FC\n");
    EXPECT_EQ(result.listing, "") << "without -f only lines in error are listed";
    EXPECT_EQ(result.messages, "Pass 1... Pass 2... 0 error(s).\n");
}

TEST(Embedding, IntelHexAndQuiet) {
    ravlin::Options options;
    options.intel_hex = true;
    options.quiet = true;
    ravlin::Assembly result = ravlin::assemble(kBlink, options);
    EXPECT_EQ(result.status, 0);
    // Count 08, address 0100, type 00; the checksum makes the bytes sum to 0.
    EXPECT_EQ(result.object, ":080100003E01D301EE0118FAE3\n:00000001FF\n");
    EXPECT_EQ(result.messages, "");
}

// An editor's view of a buffer with a mistake: the full listing with the error
// under its line, the total, the symbol table, and the status counting it.
TEST(Embedding, AProgramWithAnErrorGivesTheListingAndTheStatus) {
    ravlin::Options options;
    options.full_listing = true;
    options.symbol_listing = true;
    options.quiet = true;
    ravlin::Assembly result = ravlin::assemble(
        "START: LD B,2\n"
        " DJNZ START\n"
        " LD A,NOWHERE\n"
        " RET\n",
        options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.messages, "") << "quiet: neither the passes nor the total";
    const std::string header = "TALVERIN Z80 ASSEMBLER: " + std::string(46, ' ') + "PAGE: ";
    EXPECT_EQ(result.listing, header +
                                  "1\n"
                                  "\n"
                                  "0000  06 02                  1  START: LD B,2\n"
                                  "0002  10 FC                  2   DJNZ START\n"
                                  "0004  3E 00                  3   LD A,NOWHERE\n"
                                  "  ** ERROR ** - 5 - Undefined symbol\n"
                                  "0006  C9                     4   RET\n"
                                  "\n"
                                  "1 error(s) occured in this assembly.\n"
                                  "\f" +
                                  header +
                                  "2\n"
                                  "\n"
                                  "SYMBOL TABLE:\n"
                                  "\n"
                                  "START   -0000\n");
    // 06 02 10 FC 3E 00 C9 at 0000: the undefined value assembles as 0.
    EXPECT_EQ(result.object, "S10A0000060210FC3E00C9DA\nS9030000FC\n");
}

TEST(Embedding, PageLengthAndWidthAreTheCommandLinesValues) {
    // p=4: a header, its empty line and one statement a page; w=40: a title
    // field of 6 characters.
    ravlin::Options options;
    options.full_listing = true;
    options.page_length = 4;
    options.page_width = 40;
    ravlin::Assembly result = ravlin::assemble(" TITLE 'EMBEDDED'\n NOP\n NOP\n", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.listing,
              "TALVERIN Z80 ASSEMBLER: EMBEDDPAGE: 1\n"
              "\n"
              "0000  00                     2   NOP\n"
              "\fTALVERIN Z80 ASSEMBLER: EMBEDDPAGE: 2\n"
              "\n"
              "0001  00                     3   NOP\n");
    EXPECT_EQ(result.object, "S10500000000FA\nS9030000FC\n");
    EXPECT_EQ(result.messages, "Pass 1... Pass 2... 0 error(s).\n");
}

TEST(Embedding, CaseSensitiveNames) {
    const char* const source = "loop NOP\n JP LOOP\n";
    ravlin::Assembly folded = ravlin::assemble(source);
    EXPECT_EQ(folded.status, 0);
    EXPECT_EQ(folded.object, "S107000000C3000035\nS9030000FC\n");  // 00, then C3 00 00

    ravlin::Options options;
    options.case_sensitive = true;
    ravlin::Assembly exact = ravlin::assemble(source, options);
    EXPECT_EQ(exact.status, 1) << "under -c LOOP is not loop";
    EXPECT_EQ(exact.listing, "TALVERIN Z80 ASSEMBLER: " + std::string(46, ' ') +
                                 "PAGE: 1\n"
                                 "\n"
                                 "0001  C3 00 00               2   JP LOOP\n"
                                 "  ** ERROR ** - 5 - Undefined symbol\n"
                                 "\n"
                                 "1 error(s) occured in this assembly.\n");
}

// An editor assembles the same buffer again and again: nothing of one call
// reaches the next.
TEST(Embedding, EachCallStartsAfresh) {
    ravlin::Assembly with_error = ravlin::assemble(" LD A,NOWHERE\n");
    EXPECT_EQ(with_error.status, 1);
    ravlin::Assembly first = ravlin::assemble(kBlink);
    ravlin::Assembly second = ravlin::assemble(kBlink);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.object, second.object);
    EXPECT_EQ(first.listing, second.listing);
    EXPECT_EQ(first.messages, second.messages);
    EXPECT_EQ(second.messages, "Pass 1... Pass 2... 0 error(s).\n");
}

TEST(Embedding, AnEmptyBufferGivesTheEndRecordOnly) {
    ravlin::Assembly result = ravlin::assemble("");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.object, "S9030000FC\n");
    EXPECT_EQ(result.listing, "");
}

// ---------------------------------------------------------------------------
// The report an editor asks for: statements, errors and symbols by line.

// A statement as "line address [bytes]", an error as "line begin-end code
// message", a symbol as "name value line": compared as texts, a failing check
// shows the whole of both sides.
// Texts joined with +=: g++ 12 warns falsely on a literal added to a string.
std::string shown(const ravlin::Report& report, const ravlin::StatementReport& s) {
    std::string text = std::to_string(s.line);
    text += ' ';
    text += std::to_string(s.address);
    text += " [";
    std::span<const uint8_t> bytes = report.bytes(s);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ' ';
        text += std::to_string(bytes[i]);
    }
    text += ']';
    return text;
}
std::string shown(const ravlin::ErrorReport& e) {
    std::string text = std::to_string(e.where.line);
    text += ' ';
    text += std::to_string(e.where.begin);
    text += '-';
    text += std::to_string(e.where.end);
    text += ' ';
    text += std::to_string(e.code);
    text += ' ';
    text += e.message;
    return text;
}
std::string shown(const ravlin::SymbolReport& s) {
    std::string text = s.name;
    text += ' ';
    text += std::to_string(s.value);
    text += ' ';
    text += std::to_string(s.line);
    for (const ravlin::SourceSpan& use : s.references) {
        text += ' ';
        text += std::to_string(use.line);
        text += ':';
        text += std::to_string(use.begin);
        text += '-';
        text += std::to_string(use.end);
    }
    return text;
}
template <typename Item>
std::vector<std::string> shown_all(const std::vector<Item>& items) {
    std::vector<std::string> texts;
    for (const Item& item : items) texts.push_back(shown(item));
    return texts;
}
std::vector<std::string> shown_statements(const ravlin::Report& report) {
    std::vector<std::string> texts;
    for (const ravlin::StatementReport& s : report.statements) texts.push_back(shown(report, s));
    return texts;
}

ravlin::Options reporting() {
    ravlin::Options options;
    options.report = true;
    options.quiet = true;
    return options;
}

TEST(EmbeddingReport, StatementsWithTheirAddressesAndBytesAndSymbolsWithTheirLines) {
    ravlin::Assembly result = ravlin::assemble(kBlink, reporting());
    EXPECT_EQ(result.status, 0);
    // Addresses as the listing shows them: the comment line 0, ORG its origin
    // 100H (256), END its start address; bytes in decimal (3E 01 is 62 1).
    const std::vector<std::string> statements = {
        "1 0 []",        "2 256 []",       "3 256 [62 1]", "4 258 [211 1]",
        "5 260 [238 1]", "6 262 [24 250]", "7 256 []",
    };
    EXPECT_EQ(shown_statements(result.report), statements);
    EXPECT_TRUE(result.report.errors.empty());
    // JR LOOP names LOOP at bytes 11 to 14 of line 6, END START names START
    // at 12 to 16 of line 7.
    const std::vector<std::string> symbols = {"LOOP 258 4 6:11-15", "START 256 3 7:12-17"};
    EXPECT_EQ(shown_all(result.report.symbols), symbols);
}

TEST(EmbeddingReport, ErrorsByLineWithTheListingsMessage) {
    ravlin::Assembly result = ravlin::assemble(
        "START: LD B,2\n"
        " DJNZ START\n"
        " LD A,NOWHERE\r\n"  // the span ends before the line end, CR and all
        "START: RET\n"
        "COUNT EQU 16\n",
        reporting());
    EXPECT_EQ(result.status, 2);
    // Line 3 still has its bytes, the value forced to 0; the second START is a
    // duplicate (0 against 6), and the first definition is the symbol's. Each
    // error marks its name.
    const std::vector<std::string> errors = {"3 6-13 5 Undefined symbol",
                                             "4 0-5 3 Duplicate symbol"};
    EXPECT_EQ(shown_all(result.report.errors), errors);
    const std::vector<std::string> statements = {"1 0 [6 2]", "2 2 [16 252]", "3 4 [62 0]",
                                                 "4 6 [201]", "5 16 []"};
    EXPECT_EQ(shown_statements(result.report), statements);
    const std::vector<std::string> symbols = {"COUNT 16 5", "START 0 1 2:6-11"};
    EXPECT_EQ(shown_all(result.report.symbols), symbols);
}

// Go to definition and find references: where each operand names a symbol,
// the line and the bytes of the name, lower case and blanks as they stand.
TEST(EmbeddingReport, EveryReferenceWithItsLineAndColumns) {
    ravlin::Assembly result = ravlin::assemble(
        "START: LD B,COUNT\n"   // COUNT at bytes 12 to 16
        " DJNZ start\n"         // start at 6 to 10, folded to START
        "COUNT EQU 2\n"         // a definition, no reference
        " JP START + COUNT\n",  // START at 4 to 8, COUNT at 12 to 16
        reporting());
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> symbols = {"COUNT 2 3 1:12-17 4:12-17",
                                              "START 0 1 2:6-11 4:4-9"};
    EXPECT_EQ(shown_all(result.report.symbols), symbols);

    // Bytes the reader drops inside a name (here the two bytes of an é) are
    // part of the name's place in the line, though not of the name.
    ravlin::Assembly dropped = ravlin::assemble(
        "ABCD: NOP\n JP AB\xC3\xA9"
        "CD\n",
        reporting());
    EXPECT_EQ(dropped.status, 0);
    const std::vector<std::string> with_dropped = {"ABCD 0 1 2:4-10"};
    EXPECT_EQ(shown_all(dropped.report.symbols), with_dropped);
}

// An error about a name marks the name, where it stands in its line (blanks,
// lower case and dropped bytes as they are); any other error marks the line.
TEST(EmbeddingReport, AnErrorMarksTheNameItIsAbout) {
    struct Case {
        const char* source;  // its last line has the error
        const char* error;
    };
    const Case cases[] = {
        {" LD A,NOWHERE\n", "1 6-13 5 Undefined symbol"},
        {" ld a,(ix+nowhere)\n", "1 10-17 5 Undefined symbol"},
        {" DB 1, 2+LATE*3, 4\n", "1 9-13 5 Undefined symbol"},
        {" JP AB\xC3\xA9"
         "CD\n",
         "1 4-10 5 Undefined symbol"},
        {" FROB A\n", "1 1-5 1 Unknown Instruction"},
        {"HERE:\tfrob\n", "1 6-10 1 Unknown Instruction"},
        {"\t  LDX  ; a comment\n", "1 3-6 1 Unknown Instruction"},
        {" MO\x01VE\n", "1 1-6 1 Unknown Instruction"},
        {"HL: NOP\n", "1 0-2 9 Improper use of label"},
        {"ix NOP\n", "1 0-2 9 Improper use of label"},
        {"\x01\x02"
         "BC: NOP\n",
         "1 2-4 9 Improper use of label"},
        {"TWICE: NOP\ntwice: NOP\n", "2 0-5 3 Duplicate symbol"},
        {"SIZE EQU 1\nSIZE EQU 2\n", "2 0-4 3 Duplicate symbol"},
        // Errors about no one name: the whole line.
        {" JR 1000H\n", "1 0-9 2 Out of range"},
        {" LD A,(5\n", "1 0-8 6 Invalid expression syntax"},
        {" EX DE,BC\n", "1 0-9 4 Invalid register specification"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ravlin::Assembly result = ravlin::assemble(c.source, reporting());
        ASSERT_FALSE(result.report.errors.empty());
        EXPECT_EQ(shown(result.report.errors.back()), c.error);
    }
}

// The listing numbers lines in 16 bits; the report does not.
TEST(EmbeddingReport, LinesPast65535KeepTheirNumbers) {
    std::string source;
    for (int i = 0; i < 70000; ++i) source += " NOP\n";
    source += " JP NOWHERE\n";
    ravlin::Assembly result = ravlin::assemble(source, reporting());
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.report.errors.size(), 1u);
    EXPECT_EQ(shown(result.report.errors[0]), "70001 4-11 5 Undefined symbol");
    ASSERT_EQ(result.report.statements.size(), 70001u);
    // 70,000 NOPs end at 11170H, which the 16-bit counter holds as 1170H.
    EXPECT_EQ(shown(result.report, result.report.statements.back()), "70001 4464 [195 0 0]");
}

TEST(EmbeddingReport, NoneUnlessAskedForAndTheOutputsAreTheSame) {
    ravlin::Options options = reporting();
    options.full_listing = true;
    ravlin::Assembly with = ravlin::assemble(kBlink, options);
    options.report = false;
    ravlin::Assembly without = ravlin::assemble(kBlink, options);
    EXPECT_TRUE(without.report.statements.empty());
    EXPECT_TRUE(without.report.symbols.empty());
    EXPECT_EQ(with.listing, without.listing);
    EXPECT_EQ(with.object, without.object);
    EXPECT_EQ(with.messages, without.messages);
}

}  // namespace
