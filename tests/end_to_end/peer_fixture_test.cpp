// Every documented instruction form, assembled by ravlin, against the bytes that
// peer assemblers produced for the same source (tests/peer/instructions.expected).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/object_records.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Each fixture row becomes one of these records, and its line number is the key that joins it to a
// listing row. The fixture class runs the assembler once in a scratch directory. The test then
// parses the listing and the object file separately, so a row passes only if both agree with it.
struct ExpectedLine {
    int line = 0;
    unsigned address = 0;
    std::vector<unsigned> bytes;
    std::string source;
};

// Splits on whitespace, so "3E 01" gives {0x3E, 0x01} and a blank field gives an empty vector. A
// word that doesn't start as hex makes stoul throw.
std::vector<unsigned> parse_hex_bytes(const std::string& text) {
    std::vector<unsigned> bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<unsigned>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

std::vector<ExpectedLine> read_fixture(const fs::path& path) {
    std::vector<ExpectedLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        std::string line, address, bytes, source;
        std::getline(fields, line, '\t');
        std::getline(fields, address, '\t');
        std::getline(fields, bytes, '\t');
        // No tab delimiter here: the source is the rest of the row, including its own tabs.
        std::getline(fields, source);
        lines.push_back({std::stoi(line), static_cast<unsigned>(std::stoul(address, nullptr, 16)),
                         parse_hex_bytes(bytes), source});
    }
    return lines;
}

class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        work = make_scratch_directory("ravlin-peer-");
        fs::copy_file(fs::path(TEST_DATA_DIR) / "peer" / "instructions.asm",
                      work / "instructions.asm", fs::copy_options::overwrite_existing);
        Launch launch;
        launch.directory = work;
        launch.stdout_path = work / "stdout.txt";
        launch.stderr_path = work / "stderr.txt";
        status = run_program(RAVLIN_BINARY, {"instructions.asm", "-f", "-q"}, launch);
    }
    void TearDown() override { fs::remove_all(work); }

    fs::path work;
    // Starts nonzero so that only a completed run can satisfy the test's check for 0.
    int status = -1;
};

TEST_F(PeerFixture, EveryFormAssemblesToThePeersBytes) {
    ASSERT_EQ(status, 0) << "the instruction source must assemble without errors";
    std::vector<ExpectedLine> expected =
        read_fixture(fs::path(TEST_DATA_DIR) / "peer" / "instructions.expected");
    // A fixture that cannot be opened reads as no lines, and the loop below would then pass
    // without checking anything.
    ASSERT_GT(expected.size(), 1000u);

    // Listing: the address and bytes shown for each line number.
    std::map<int, std::pair<unsigned, std::vector<unsigned>>> listed;
    std::ifstream listing(work / "instructions.LST");
    std::string row;
    while (std::getline(listing, row)) {
        // Drops blank lines and page headings, which have no blank in column 4.
        if (row.size() < 32 || row[4] != ' ' || row.compare(0, 8, "TALVERIN") == 0) continue;
        int line = std::atoi(row.substr(25, 5).c_str());
        // Columns 0-3 hold the address, 5-22 six three-column byte fields, and 25-29 the line
        // number. If a number repeats, the last row wins.
        listed[line] = {static_cast<unsigned>(std::stoul(row.substr(0, 4), nullptr, 16)),
                        parse_hex_bytes(row.substr(5, 18))};
    }

    ObjectFile object = read_object_file(read_file(work / "instructions.HEX"), false);
    ASSERT_TRUE(object.valid) << object.problem;
    // -1 marks an address no record wrote; it equals no byte value, so a missing 00 still fails.
    std::vector<int> image(65536, -1);
    for (const ObjectRecord& record : object.records) {
        for (size_t i = 0; i < record.data.size(); ++i)
            image[(record.address + i) & 0xFFFF] = record.data[i];
    }

    for (const ExpectedLine& want : expected) {
        SCOPED_TRACE("line " + std::to_string(want.line) + ": " + want.source);
        auto found = listed.find(want.line);
        // Must be fatal, since found is dereferenced next.
        ASSERT_NE(found, listed.end());
        EXPECT_EQ(found->second.first, want.address);
        EXPECT_EQ(found->second.second, want.bytes);
        for (size_t i = 0; i < want.bytes.size(); ++i) {
            EXPECT_EQ(image[(want.address + i) & 0xFFFF], static_cast<int>(want.bytes[i]))
                << "object byte " << i;
        }
    }
}

}  // namespace
