// The object file reader that the tests share (tests/support/object_records.h):
// it must take apart what the formats allow and refuse everything else, or the
// tests that read object files back would pass on broken ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/object_records.h"

namespace {

// Feeds small hand-made object files to read_object_file and checks both sides of its verdict.
// Accepted text must come back as records with the right addresses and data; refused text must
// leave valid false and give a reason in problem. The flag passed with the text says which format
// to expect, so the same text can be right under one flag and wrong under the other. End records
// are checked but don't appear in records.
TEST(ObjectReader, TakesApartWellFormedFilesOfBothFormats) {
    // LD A,1 and RET at 0100H, then one byte at FFFFH; checksums worked out by hand.
    ObjectFile s_records = read_object_file("S10601003E01C9F0\nS104FFFF00FD\nS9030000FC\n", false);
    ASSERT_TRUE(s_records.valid) << s_records.problem;
    ASSERT_EQ(s_records.records.size(), 2u);
    EXPECT_EQ(s_records.records[0].address, 0x0100u);
    EXPECT_EQ(s_records.records[0].data, (std::vector<uint8_t>{0x3E, 0x01, 0xC9}));
    EXPECT_EQ(s_records.records[1].address, 0xFFFFu);
    // The data of the records is joined in file order, so the gap between 0102H and FFFFH leaves
    // no trace here.
    EXPECT_EQ(s_records.all_bytes(), (std::vector<uint8_t>{0x3E, 0x01, 0xC9, 0x00}));

    ObjectFile intel = read_object_file(":030100003E01C9F4\n:00000001FF\n", true);
    ASSERT_TRUE(intel.valid) << intel.problem;
    ASSERT_EQ(intel.records.size(), 1u);
    EXPECT_EQ(intel.records[0].address, 0x0100u);
    EXPECT_EQ(intel.records[0].data, (std::vector<uint8_t>{0x3E, 0x01, 0xC9}));

    EXPECT_TRUE(read_object_file("S9030000FC\n", false).valid) << "no data at all";
    EXPECT_TRUE(read_object_file(":00000001FF\n", true).valid);
}

TEST(ObjectReader, RefusesWhatTheFormatsDoNotAllow) {
    struct Case {
        const char* what;
        std::string text;
        // True reads the text as Intel HEX, false as S-records. ":00000001FF" alone is valid with
        // true, yet is refused below with false.
        bool intel;
    };
    // Several entries carry a correct checksum, so that they can't be refused for that alone. The
    // S1 record without data sums to 03+01+00 = 04H, giving FB. The one with 33 bytes has count
    // 24H = 2 address + 33 data + 1 checksum, and its zeros leave the checksum at DB.
    const Case cases[] = {
        {"empty", "", false},
        {"no end record", "S10601003E01C9F0\n", false},
        {"no line end after the end record", "S10601003E01C9F0\nS9030000FC", false},
        {"a record after the end record", "S9030000FC\nS10601003E01C9F0\n", false},
        {"two end records", "S9030000FC\nS9030000FC\n", false},
        {"bad S1 checksum", "S10601003E01C9F1\nS9030000FC\n", false},
        {"lower-case digits", "S10601003e01c9F0\nS9030000FC\n", false},
        {"count field one too high", "S10701003E01C9F0\nS9030000FC\n", false},
        {"count field below 3", "S102FFFF\nS9030000FC\n", false},
        {"S1 record without data", "S1030100FB\nS9030000FC\n", false},
        {"S2 record", "S2070001003E01C9EF\nS9030000FC\n", false},
        {"Intel end record in an S-record file", ":00000001FF\n", false},
        {"S-record end record in an Intel file", "S9030000FC\n", true},
        {"bad Intel checksum", ":030100003E01C9F5\n:00000001FF\n", true},
        {"Intel record of type 02", ":020000020000FC\n:00000001FF\n", true},
        {"Intel record without data", ":0001000000FF\n:00000001FF\n", true},
        {"odd number of digits", ":030100003E01C9F\n:00000001FF\n", true},
        {"blank line", "S10601003E01C9F0\n\nS9030000FC\n", false},
        {"33 data bytes",
         "S1240000000000000000000000000000000000000000000000000000000000000000000000DB\nS9030000FC"
         "\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFile file = read_object_file(c.text, c.intel);
        EXPECT_FALSE(file.valid);
        EXPECT_FALSE(file.problem.empty());
    }
}

}  // namespace
