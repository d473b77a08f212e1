// A fresh work directory for each test that runs the real binary: root holds
// what the test captures (standard output and error), root/files the files the
// binary sees. Both go when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/process.h"

// What a run of the binary left: its exit status (-1 when a signal ended it),
// and what it wrote to standard output and standard error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class WorkDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "ravlin-";
        name += info->test_suite_name();
        name += '-';
        name += info->name();
        name += '-';
        std::replace(name.begin(), name.end(), '/', '_');
        root = make_scratch_directory(name);
        dir = root / "files";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Files of the work directory, by name.
    void write_file(const std::string& name, std::string_view content) const {
        ::write_file(dir / name, content);
    }
    std::string read_file(const std::string& name) const { return ::read_file(dir / name); }
    // The names in the work directory.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Runs ravlin in the work directory with the words of ARGS (split at
    // blanks) as its arguments. `launch` may add settings of the environment
    // and limits; its stdout_path, when given, receives standard output
    // instead of the capture. A run must end by itself, with no sanitizer
    // report and no uncaught exception.
    RunResult run_binary(const std::string& args, Launch launch = {}) const {
        return run_binary_words(split_blanks(args), std::move(launch));
    }
    // The same with the arguments as they are, blanks and all.
    RunResult run_binary_words(const std::vector<std::string>& args, Launch launch = {}) const {
        std::filesystem::path out_path = root / "stdout.txt";
        bool captured = launch.stdout_path.empty();
        if (captured) launch.stdout_path = out_path;
        launch.stderr_path = root / "stderr.txt";
        launch.directory = dir;
        RunResult result;
        result.status = run_program(RAVLIN_BINARY, args, launch);
        if (captured) result.out = ::read_file(out_path);
        result.err = ::read_file(launch.stderr_path);
        EXPECT_GE(result.status, 0) << "did not exit normally: " << (args.empty() ? "" : args[0]);
        EXPECT_LE(result.status, 255);
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err.substr(0, 2000);
        EXPECT_EQ(result.err.find("runtime error"), std::string::npos)
            << result.err.substr(0, 2000);
        EXPECT_EQ(result.err.find("terminate called"), std::string::npos)
            << result.err.substr(0, 200);
        return result;
    }

    std::filesystem::path root;
    std::filesystem::path dir;
};
