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

    std::filesystem::path root;
    std::filesystem::path dir;
};
