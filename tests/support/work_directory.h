// A fresh work directory for each test that runs the real binary: root holds
// what the test captures (standard output and error), root/files the files the
// binary sees. Both go when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "support/files.h"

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
        name += std::to_string(::getpid());
        name += '-';
        name += info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(root);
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

    // Runs "ravlin ARGS" in the work directory through the shell: `before` is
    // shell text put in front of the binary (settings of the environment, or
    // commands ending in "&& exec "), ARGS is shell text too, and stdout_target,
    // when given, receives standard output instead of the capture. A run must end
    // by itself, with no sanitizer report and no uncaught exception.
    RunResult run_binary(const std::string& before, const std::string& args,
                         const std::string& stdout_target = "") const {
        std::filesystem::path out_path = root / "stdout.txt";
        std::filesystem::path err_path = root / "stderr.txt";
        std::string command =
            "cd " + shell_quote(dir.string()) + " && " + before + shell_quote(RAVLIN_BINARY) + " " +
            args + " >" + shell_quote(stdout_target.empty() ? out_path.string() : stdout_target) +
            " 2>" + shell_quote(err_path.string());
        RunResult result;
        result.status = run_shell(command);
        if (stdout_target.empty()) result.out = ::read_file(out_path);
        result.err = ::read_file(err_path);
        EXPECT_GE(result.status, 0) << "ended by a signal: " << args;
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
