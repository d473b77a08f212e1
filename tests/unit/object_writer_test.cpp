// The object file writer: S1/S9 records and Intel HEX, records of at most 32
// bytes counted from the last address set, the checksums and the end record.
#include "output/object_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "driver/statement.h"
#include "source/line_reader.h"
#include "support/object_records.h"
#include "test_support.h"

namespace {

// Checks the object writer at two levels. Writer calls object_address, object_byte and object_end
// directly on a state of its own, while assemble sends source text through both passes and returns
// the resulting file. The text is compared with exact records, or read back through
// check_object_file, so that addresses and data are tested apart from their spelling. Bytes wait
// in the state until a record is full, the address is set or the file is ended, so the order of
// these calls decides where records split.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Every record of an object file read back by the formats' own rules; a
// failure when any record breaks them.
std::vector<ObjectRecord> check_object_file(const std::string& text, bool intel) {
    // A broken file is reported with its reason but doesn't stop the test, and the records read so
    // far are still returned. Callers therefore assert the number of records before they index
    // them.
    ObjectFile file = read_object_file(text, intel);
    EXPECT_TRUE(file.valid) << file.problem;
    return file.records;
}

// One object file in the making, with a fresh AssemblyState for each instance, so no pending bytes
// or address carry over from one case to the next.
struct Writer {
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    // Bound to what owned points to, so it has to be declared after owned: members are initialised
    // in the order of declaration.
    AssemblyState& state = *owned;

    explicit Writer(bool intel) { state.options.intel_hex = intel ? 255 : 0; }
    void bytes(std::initializer_list<unsigned> values) {
        for (unsigned value : values) object_byte(state, static_cast<uint8_t>(value));
    }
    // Sends n consecutive values starting at first, cut to a byte: count(33, 0x80) sends 80H to
    // A0H.
    void count(size_t n, unsigned first = 0) {
        for (size_t i = 0; i < n; ++i) object_byte(state, static_cast<uint8_t>(first + i));
    }
    // Only what has been written so far; bytes still pending don't show until something flushes
    // them. After end() it is the whole file.
    const std::string& output() const { return state.object.object_file.buffer; }
    std::string end() {
        object_end(state);
        return state.object.object_file.buffer;
    }
};

// The count fields differ: S1 counts address, data and checksum (2+3+1 = 06), Intel only the data
// (03). The S1 sum 06+01+00+3E+01+C9 = 10FH is complemented to F0; the Intel sum 10CH is negated
// to F4.
TEST(ObjectWriter, TheWorkedExampleInBothFormats) {
    Writer s_records(false);
    object_address(s_records.state, 0x0100);
    s_records.bytes({0x3E, 0x01, 0xC9});
    EXPECT_EQ(s_records.end(), "S10601003E01C9F0\nS9030000FC\n");

    Writer intel(true);
    object_address(intel.state, 0x0100);
    intel.bytes({0x3E, 0x01, 0xC9});
    EXPECT_EQ(intel.end(), ":030100003E01C9F4\n:00000001FF\n");
}

TEST(ObjectWriter, NoBytesGiveOnlyTheEndRecord) {
    Writer s_records(false);
    EXPECT_EQ(s_records.end(), "S9030000FC\n");
    Writer intel(true);
    EXPECT_EQ(intel.end(), ":00000001FF\n");

    Writer moved(false);
    object_address(moved.state, 0x1234);  // nothing pending: nothing written
    EXPECT_EQ(moved.output(), "");
    // The address set before doesn't reach the end record, which stays at 0000.
    EXPECT_EQ(moved.end(), "S9030000FC\n");
}

TEST(ObjectWriter, ThirtyTwoBytesAreOneFullRecordWrittenAtOnce) {
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "Intel HEX" : "S-records");
        Writer writer(intel);
        writer.count(31);
        EXPECT_EQ(writer.output(), "") << "31 bytes are still pending";
        // Continues the sequence with the value 31, so that the record holds 0 to 31 in order.
        writer.count(1, 31);
        ASSERT_FALSE(writer.output().empty()) << "the 32nd byte writes the record";
        std::string expected = intel ? ":20000000" : "S1230000";
        // The sum starts with the count field: 32 data bytes for Intel, 2+32+1 = 35 (23H) for S1.
        // The address 0000 and the Intel type 00 add nothing.
        unsigned sum = intel ? 0x20 : 0x23;
        for (unsigned i = 0; i < 32; ++i) {
            expected += hex_number(i, 2);
            sum += i;
        }
        // S1 takes the ones' complement of the low byte of the sum, Intel the two's complement.
        // The outer mask brings 100H back to 00 when that low byte is zero.
        unsigned checksum = intel ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF;
        // 0..31 sum to 496 (1F0H): S1 23+1F0 = 213H, checksum EC; Intel 20+1F0 = 210H, checksum F0.
        EXPECT_EQ(checksum, intel ? 0xF0u : 0xECu);
        expected += intel ? "F0\n" : "EC\n";
        EXPECT_EQ(writer.output(), expected);
        // The full record leaves nothing pending and moves the address on by 32, so the next byte
        // needs no call of object_address.
        EXPECT_EQ(writer.state.object.record_count, 0u);
        EXPECT_EQ(writer.state.object.record_address, 0x20u);
        std::vector<ObjectRecord> records = check_object_file(writer.end(), intel);
        // Ending right after a full record must not add an empty data record, which the reader
        // would refuse.
        ASSERT_EQ(records.size(), 1u);
    }
}

TEST(ObjectWriter, TheThirtyThirdByteStartsARecordThirtyTwoHigher) {
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "Intel HEX" : "S-records");
        Writer writer(intel);
        object_address(writer.state, 0x4000);
        writer.count(33, 0x80);
        std::vector<ObjectRecord> records = check_object_file(writer.end(), intel);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].address, 0x4000u);
        EXPECT_EQ(records[0].data.size(), 32u);
        EXPECT_EQ(records[1].address, 0x4020u);
        ASSERT_EQ(records[1].data.size(), 1u);
        EXPECT_EQ(records[1].data[0], 0x80u + 32);
        // The short record is also compared as text: 04+40+20+A0 = 104H gives FB for S1, and
        // 01+40+20+00+A0 = 101H gives FF for Intel.
        std::vector<std::string> lines = split_lines(writer.output());
        EXPECT_EQ(lines[1], intel ? ":01402000A0FF" : "S1044020A0FB");
    }
}

TEST(ObjectWriter, ChangingTheAddressWritesThePendingRecord) {
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "Intel HEX" : "S-records");
        Writer writer(intel);
        writer.bytes({0x01, 0x02});
        // Two bytes from 0000 leave the address at 0002 already, so a writer that flushed only on
        // a real change would merge the records.
        object_address(writer.state, 0x0002);  // the address that follows: still a new record
        writer.bytes({0x03});
        object_address(writer.state, 0x8000);
        writer.bytes({0x04});
        std::vector<ObjectRecord> records = check_object_file(writer.end(), intel);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].address, 0x0000u);
        EXPECT_EQ(records[0].data, (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(records[1].address, 0x0002u);
        EXPECT_EQ(records[1].data, (std::vector<uint8_t>{3}));
        EXPECT_EQ(records[2].address, 0x8000u);
        EXPECT_EQ(records[2].data, (std::vector<uint8_t>{4}));
    }
    Writer writer(false);
    writer.bytes({0x01, 0x02});
    object_address(writer.state, 0x0002);
    writer.bytes({0x03});
    EXPECT_EQ(writer.end(), "S10500000102F7\nS104000203F6\nS9030000FC\n");
}

// The first 16 bytes fill FFF0H to FFFFH and the next 16 belong at 0000H to 000FH, yet all 32 stay
// in one record. The 33rd goes to FFF0H+20H, which is 0010H in 16 bits.
TEST(ObjectWriter, NoRecordSplitAtTheTopOfMemory) {
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "Intel HEX" : "S-records");
        Writer writer(intel);
        object_address(writer.state, 0xFFF0);
        writer.count(33, 0x10);
        std::vector<ObjectRecord> records = check_object_file(writer.end(), intel);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].address, 0xFFF0u);
        EXPECT_EQ(records[0].data.size(), 32u);
        EXPECT_EQ(records[1].address, 0x0010u) << "the address wraps modulo 65536";
        EXPECT_EQ(records[1].data, (std::vector<uint8_t>{0x30}));
        EXPECT_EQ(split_lines(writer.output())[0].substr(0, intel ? 7 : 8),
                  intel ? ":20FFF0" : "S123FFF0");
    }
}

// Address and data together use all the digits A to F, so a lower-case digit anywhere would show
// in the comparison.
TEST(ObjectWriter, DigitsAreUpperCase) {
    Writer writer(false);
    object_address(writer.state, 0xABCD);
    writer.bytes({0xC9, 0xAB, 0xEF, 0xFA});
    // 07+AB+CD+C9+AB+EF+FA = 4DCH: checksum 23.
    EXPECT_EQ(writer.end(), "S107ABCDC9ABEFFA23\nS9030000FC\n");

    Writer intel(true);
    object_address(intel.state, 0xABCD);
    intel.bytes({0xC9, 0xAB, 0xEF, 0xFA});
    // 04+AB+CD+C9+AB+EF+FA = 4D9H: checksum 27.
    EXPECT_EQ(intel.end(), ":04ABCD00C9ABEFFA27\n:00000001FF\n");
}

TEST(ObjectWriter, IntelChecksumOfAZeroSumIsZero) {
    Writer intel(true);
    object_address(intel.state, 0x0000);
    intel.bytes({0xFF, 0x01});  // 02+00+00+FF+01 = 102H
    EXPECT_EQ(intel.end(), ":02000000FF01FE\n:00000001FF\n");
    Writer exact(true);
    // The low byte of the sum is zero here, so a plain subtraction from 100H would give 100H,
    // which doesn't fit the two digits of the checksum.
    exact.bytes({0xFE, 0x00});  // 02+FE+00 = 100H
    EXPECT_EQ(exact.end(), ":02000000FE0000\n:00000001FF\n") << "the two's complement of 00 is 00";
}

// --- Through the passes -----------------------------------------------------

// Both passes over a source held in memory, the bytes of pass 2 going to the
// object writer as the driver hands them over; returns the object file.
std::string assemble(std::string_view text, bool intel = false) {
    // Both passes run on the same state, and pass 2 has to follow pass 1. The buffer is looked at
    // in between, since bytes written in pass 1 would otherwise appear twice or be mistaken for
    // output of pass 2.
    TwoPassRun run;
    run.state.options.intel_hex = intel ? 255 : 0;
    run.run_pass(1, text);
    EXPECT_EQ(run.state.object.object_file.buffer, "") << "pass 1 writes nothing";
    run.run_pass(2, text);
    // An error in the source would change the bytes and make a later mismatch hard to explain, so
    // each line of pass 2 is checked first.
    for (const LineResult& line : run.lines[2]) {
        EXPECT_EQ(line.error, 0) << "line " << line.line_number;
    }
    return run.object_file();
}

TEST(ObjectWriter, AnEmptySourceGivesOnlyTheEndRecord) {
    EXPECT_EQ(assemble(""), "S9030000FC\n");
    EXPECT_EQ(assemble("; nothing\n\nX EQU 5\n", true), ":00000001FF\n");
}

// DB fills 30 places, so LD HL,1234H (21 34 12) puts its first two bytes in the full record and
// its last at 0020H. Records are split by byte count, without regard to statements.
TEST(ObjectWriter, AStatementStraddlingTheThirtyTwoBytePointIsSplit) {
    std::string db = " DB 1";
    for (int i = 2; i <= 30; ++i) db += "," + std::to_string(i);
    std::string object = assemble(db + "\n LD HL,1234H\n");
    std::vector<ObjectRecord> records = check_object_file(object, false);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].address, 0u);
    ASSERT_EQ(records[0].data.size(), 32u);
    EXPECT_EQ(records[0].data[29], 30u);
    EXPECT_EQ(records[0].data[30], 0x21u);
    EXPECT_EQ(records[0].data[31], 0x34u);
    EXPECT_EQ(records[1].address, 0x20u);
    EXPECT_EQ(records[1].data, (std::vector<uint8_t>{0x12}));
    EXPECT_EQ(split_lines(object)[1], "S104002012C9");
}

// DS 0 leaves the address at 0001, but still sets it, so the two NOPs don't share a record.
TEST(ObjectWriter, DsZeroStillEndsTheRecord) {
    EXPECT_EQ(assemble(" NOP\n DS 0\n NOP\n"), "S104000000FB\nS104000100FA\nS9030000FC\n");
    EXPECT_EQ(assemble(" NOP\n DS 0\n NOP\n", true), ":0100000000FF\n:0100010000FE\n:00000001FF\n");
}

TEST(ObjectWriter, OrgToTheNextAddressStillEndsTheRecord) {
    EXPECT_EQ(assemble(" NOP\n ORG 1\n NOP\n"), "S104000000FB\nS104000100FA\nS9030000FC\n");
}

// GO is 0100H, but the end record carries 0000 in both formats: the operand of END doesn't reach
// the object file.
TEST(ObjectWriter, EndWithAnOperandWritesThePendingRecordThenTheFixedEnd) {
    EXPECT_EQ(assemble(" ORG 100H\nGO NOP\n END GO\n"), "S104010000FA\nS9030000FC\n");
    EXPECT_EQ(assemble(" ORG 100H\nGO NOP\n END GO\n", true), ":0101000000FE\n:00000001FF\n");
}

TEST(ObjectWriter, RecordsAreCountedFromTheLastAddressSet) {
    // 40 bytes from 0010H: 32 at 0010H, then 8 at 0030H; not split at 0020H.
    std::string db = " DB 0";
    for (int i = 1; i < 40; ++i) db += "," + std::to_string(i);
    std::string object = assemble(" ORG 10H\n" + db + "\n", true);
    std::vector<ObjectRecord> records = check_object_file(object, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].address, 0x10u);
    EXPECT_EQ(records[0].data.size(), 32u);
    EXPECT_EQ(records[1].address, 0x30u);
    EXPECT_EQ(records[1].data.size(), 8u);
    // The DB values count up from 0, so the 33rd byte, the first of the second record, is 32.
    EXPECT_EQ(records[1].data[0], 32u);
}

// Places the bytes by address, as a loader would, and compares them with the encoding of the
// source. LD HL takes 3 bytes and the words 32, so 35 bytes run from FFF0H across address 0 to
// 0012H. Word n starts at FFF3H + 2(n-1), modulo 65536: word 7 at FFFFH, word 16 at 0011H.
TEST(ObjectWriter, AProgramsImageMatchesItsBytes) {
    const char* source =
        " ORG 0FFF0H\n"
        " LD HL,0ABCDH\n"
        " DW 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
        " ORG 8000H\n"
        " JP 8000H\n"
        " DS 3\n"
        " RST 38H\n";
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "Intel HEX" : "S-records");
        std::vector<ObjectRecord> records = check_object_file(assemble(source, intel), intel);
        // Holds int rather than bytes so that -1 can mark an address that no record wrote, apart
        // from a written 00.
        std::vector<int> image(65536, -1);
        for (const ObjectRecord& record : records) {
            for (size_t k = 0; k < record.data.size(); ++k) {
                // The first record runs past FFFFH; without the mask its 17th byte would index
                // beyond the end of image.
                image[(record.address + k) & 0xFFFF] = static_cast<int>(record.data[k]);
            }
        }
        EXPECT_EQ(image[0xFFF0], 0x21);
        EXPECT_EQ(image[0xFFF1], 0xCD);
        EXPECT_EQ(image[0xFFF2], 0xAB);
        EXPECT_EQ(image[0xFFF3], 0x01);  // the words start after LD HL,nn
        EXPECT_EQ(image[0xFFFF], 0x07);  // the low byte of 7
        EXPECT_EQ(image[0x0000], 0x00);  // and its high byte, across address 0
        EXPECT_EQ(image[0x0001], 0x08);
        EXPECT_EQ(image[0x0011], 0x10);  // 16, the last word, at 0011H
        EXPECT_EQ(image[0x0012], 0x00);
        EXPECT_EQ(image[0x0013], -1);
        EXPECT_EQ(image[0x8000], 0xC3);
        EXPECT_EQ(image[0x8001], 0x00);
        EXPECT_EQ(image[0x8002], 0x80);
        EXPECT_EQ(image[0x8003], -1) << "DS writes no bytes";
        EXPECT_EQ(image[0x8006], 0xFF);
        // The 35 bytes from FFF0H make records of 32 and 3. ORG starts the third, and DS 3 ends it
        // after JP and skips 8003H to 8005H, which puts RST in the fourth at 8006H.
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].address, 0xFFF0u);
        EXPECT_EQ(records[0].data.size(), 32u);
        EXPECT_EQ(records[1].address, 0x0010u);
        EXPECT_EQ(records[1].data.size(), 3u);
        EXPECT_EQ(records[2].address, 0x8000u);
        EXPECT_EQ(records[3].address, 0x8006u);
    }
}

}  // namespace
