// Output that is lost other than on a full device is still a fatal condition:
// a close or a final flush that fails (the failing_stdio library, preloaded,
// makes one stream's fclose or fflush fail), and a write that fails in the middle
// of pass 2, which ends the pass at once. Each run must say which output failed,
// once, and end with status 255; nothing is said after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/text.h"
#include "support/work_directory.h"

namespace fs = std::filesystem;

namespace {

class OutputFailure : public WorkDirectoryTest {
protected:
    // Runs ravlin in the work directory, with the launch's settings of the
    // environment, if any. stdout_target replaces the capture of standard output.
    RunResult run(const std::string& args, Launch launch = {},
                  const std::string& stdout_target = "") {
        launch.stdout_path = stdout_target;
        return run_binary(args, launch);
    }

    // The settings that preload failing_stdio to fail `call` on the stream opened
    // as `path`. An AddressSanitizer runtime must otherwise be loaded first.
    static Launch failing(const std::string& path, const std::string& call) {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        std::string options = sanitizer != nullptr && sanitizer[0] != '\0'
                                  ? cat(sanitizer, ":verify_asan_link_order=0")
                                  : "verify_asan_link_order=0";
        Launch launch;
        launch.environment = {{"LD_PRELOAD", FAILING_STDIO},
                              {"RAVLIN_FAIL_PATH", path},
                              {"RAVLIN_FAIL_CALL", call},
                              {"ASAN_OPTIONS", options}};
        return launch;
    }

    // /dev/full, where every write fails: a POSIX host's, reached through links.
    static bool has_full_device() { return POSIX_HOST && fs::exists("/dev/full"); }
};

const std::string PROGRAM = "START:\tLD A,1\n\tJP START\n";
const std::string PROGRAM_LISTING =
    "TALVERIN Z80 ASSEMBLER:                                               PAGE: 1\n\n"
    "0000  3E 01                  1  START:\tLD A,1\n"
    "0002  C3 00 00               2  \tJP START\n";
const std::string PROGRAM_OBJECT = "S10800003E01C30000F5\nS9030000FC\n";

TEST_F(OutputFailure, CloseOrFinalFlushThatFailsIsFatalAndNamesTheOutput) {
    if (!POSIX_HOST) {
        GTEST_SKIP() << "skipped: Windows has no LD_PRELOAD to stand in for fclose and fflush";
    }
    if (RAVLIN_LINKED_STATICALLY) {
        GTEST_SKIP() << "skipped: ravlin is linked statically (RAVLIN_STATIC_LINK), so a preloaded "
                        "library cannot stand in for its fclose and fflush";
    }
    write_file("prog.asm", PROGRAM);
    write_file("bad.asm", " NOP\n JP NOWHERE\n");

    // The library preloaded with no failure chosen changes nothing.
    RunResult control = run("prog.asm -f", failing("prog.LST", "none"));
    EXPECT_EQ(control.status, 0);
    EXPECT_EQ(control.err, "Pass 1... Pass 2... 0 error(s).\n");
    EXPECT_EQ(read_file("prog.LST"), PROGRAM_LISTING);
    EXPECT_EQ(read_file("prog.HEX"), PROGRAM_OBJECT);

    struct Case {
        const char* args;
        const char* path;  // the stream that fails
        const char* call;
        const char* err;
    };
    const Case cases[] = {
        {"prog.asm -f", "prog.LST", "fclose",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'prog.LST'\n"},
        {"prog.asm -f", "prog.LST", "fflush",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'prog.LST'\n"},
        {"prog.asm -f -s l=list.txt", "list.txt", "fclose",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'list.txt'\n"},
        {"prog.asm", "prog.HEX", "fclose",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'prog.HEX'\n"},
        {"prog.asm", "prog.HEX", "fflush",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'prog.HEX'\n"},
        {"prog.asm -i -q c=obj.ihx", "obj.ihx", "fclose", "Unable to access: 'obj.ihx'\n"},
        {"prog.asm -t -f", "stdout", "fflush",
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'stdout'\n"},
        // A run with errors still ends with 255, not with its error count.
        {"bad.asm -f", "bad.LST", "fclose",
         "Pass 1... Pass 2... 1 error(s).\nUnable to access: 'bad.LST'\n"},
        {"bad.asm", "bad.HEX", "fflush",
         "Pass 1... Pass 2... 1 error(s).\nUnable to access: 'bad.HEX'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cat(c.args, ", ", c.call, " of ", c.path, " fails"));
        RunResult r = run(c.args, failing(c.path, c.call));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file("prog.asm"), PROGRAM);
    }
}

// A write that fails in pass 2 (here on a full device, reached through a link)
// stops the pass at once: the message follows "Pass 2... " directly, with no
// error total, and the object file gets no end record.
TEST_F(OutputFailure, WriteFailureInPassTwoStopsThePassAtOnce) {
    if (!has_full_device()) GTEST_SKIP() << "skipped: this host has no /dev/full";
    fs::create_symlink("/dev/full", dir / "full.LST");
    fs::create_symlink("/dev/full", dir / "full.HEX");
    std::string
        big;  // some hundred kilobytes of listing and object file; the last line is in error
    for (int i = 0; i < 40000; ++i) big += " LD HL,1234H ; load\n";
    big += " JP NOWHERE\n";
    write_file("big.asm", big);

    struct Case {
        const char* args;
        bool to_full_stdout;
        const char* err;
        const char* unfinished;  // an output that must not have been completed, or ""
    };
    const Case cases[] = {
        {"big.asm -f l=full", false, "Pass 1... Pass 2... Unable to access: 'full.LST'\n",
         "big.HEX"},
        {"big.asm -f -q l=full", false, "Unable to access: 'full.LST'\n", "big.HEX"},
        {"big.asm c=full", false, "Pass 1... Pass 2... Unable to access: 'full.HEX'\n", ""},
        {"big.asm -i -f c=full", false, "Pass 1... Pass 2... Unable to access: 'full.HEX'\n", ""},
        {"big.asm -t -f", true, "Pass 1... Pass 2... Unable to access: 'stdout'\n", "big.HEX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(dir / "big.LST");
        fs::remove(dir / "big.HEX");
        RunResult r = run(c.args, {}, c.to_full_stdout ? "/dev/full" : "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        if (c.unfinished[0] != '\0') {
            std::string object = read_file(c.unfinished);
            EXPECT_EQ(object.find("S9030000FC"), std::string::npos)
                << "the object file was finished";
        }
    }
}

// When one output fails, the run is fatal, but the other keeps everything
// written to it before the failure: what its buffer held is written out and
// the file closed, and an object file so stopped has no end record.
TEST_F(OutputFailure, AfterOneOutputFailsTheOtherKeepsWhatWasWrittenToIt) {
    if (!has_full_device()) GTEST_SKIP() << "skipped: this host has no /dev/full";
    fs::create_symlink("/dev/full", dir / "full.LST");
    fs::create_symlink("/dev/full", dir / "full.HEX");

    // The listing fails when it is closed at the end of pass 2; by then the
    // record of the 40 bytes' gap is complete (ORG ended it: 0028H, one byte
    // 00), and the NOP at 0100H was still pending.
    write_file("gap.asm", " DS 40\n NOP\n ORG 100H\n NOP\n");
    struct Case {
        const char* args;
        bool to_full_stdout;
        const char* err;
    };
    const Case listing_fails[] = {
        {"gap.asm -f l=full", false,
         "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'full.LST'\n"},
        {"gap.asm -t -f", true, "Pass 1... Pass 2... 0 error(s).\nUnable to access: 'stdout'\n"},
    };
    for (const Case& c : listing_fails) {
        SCOPED_TRACE(c.args);
        fs::remove(dir / "gap.HEX");
        RunResult r = run(c.args, {}, c.to_full_stdout ? "/dev/full" : "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file("gap.HEX"), "S104002800D3\n");
    }

    // The object file fails in the middle of line 2, whose 30,000 bytes make
    // more S-records than its buffer holds; lines 1 and 2 were listed by then,
    // line 3 never is.
    std::string zeros = " DB 0";
    for (int i = 1; i < 30000; ++i) zeros += ",0";
    write_file("wide.asm", cat(" NOP\n", zeros, "\n NOP\n"));
    const std::string header = PROGRAM_LISTING.substr(0, PROGRAM_LISTING.find("\n\n") + 2);
    RunResult r = run("wide.asm -f c=full");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Pass 1... Pass 2... Unable to access: 'full.HEX'\n");
    EXPECT_EQ(describe_difference(cat(header, "0000  00                     1   NOP\n",
                                      "0001  00 00 00 00 00 00 +    2  ", zeros, "\n"),
                                  read_file("wide.LST")),
              "");
}

}  // namespace
