// Runs one end-to-end case through the real ravlin binary and compares what it
// wrote with the case's expectations.
//
// A case is a directory holding:
//   cmd                  the arguments, separated by blanks (may be empty)
//   inputs               optional: more inputs kept elsewhere in the repository,
//                        one path a line (blank lines skipped), relative to the
//                        repository root; each file is copied into the working
//                        directory under its own name, beside the case's own
//                        inputs. The example programs' cases name
//                        examples/<name>.asm here instead of holding a copy.
//   any other files      the inputs, copied into a fresh working directory
//   expected/status      the exit status
//   expected/stdout      standard output (absent: must be empty)
//   expected/stderr      standard error (absent: must be empty)
//   expected/files/...   every file the run must create or change, with its content
// Files that the run creates but the case does not expect, and inputs (the
// case's own or those named in `inputs`) that it changes, fail the case.
// The repository root is taken from the case's place, <root>/tests/golden/cases/<case>.
// README.md beside this file says how to add a case and where its expectations
// come from.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split_blanks(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The lines of a case's `inputs` file, without trailing blanks or CR; blank
// lines are skipped.
std::vector<std::string> listed_inputs(const fs::path& path) {
    std::vector<std::string> paths;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) paths.push_back(line);
    }
    return paths;
}

std::set<std::string> files_below(const fs::path& root) {
    std::set<std::string> names;
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).string());
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: golden_runner RAVLIN CASE_DIR\n";
        return 2;
    }
    const fs::path ravlin = fs::absolute(argv[1]);
    fs::path case_dir = fs::absolute(argv[2]);
    if (case_dir.filename().empty()) case_dir = case_dir.parent_path();  // a trailing '/'
    const fs::path expected_dir = case_dir / "expected";

    char pattern[] = "/tmp/ravlin-golden-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path work = pattern;

    // Every input in the working directory, with the file it came from.
    std::map<std::string, fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        std::string name = entry.path().filename().string();
        if (name == "cmd" || name == "inputs" || name == "expected") continue;
        fs::copy(entry.path(), work / name, fs::copy_options::recursive);
    }
    for (const std::string& name : files_below(work)) inputs[name] = case_dir / name;

    bool ok = true;
    if (fs::exists(case_dir / "inputs")) {
        const fs::path root = case_dir.parent_path().parent_path().parent_path().parent_path();
        for (const std::string& listed : listed_inputs(case_dir / "inputs")) {
            const fs::path source = root / listed;
            const std::string name = source.filename().string();
            if (!fs::is_regular_file(source)) {
                ok = false;
                std::cerr << "listed input missing: " << listed << " (no file "
                          << source.lexically_normal().string() << ")\n";
            } else if (inputs.count(name) != 0) {
                ok = false;
                std::cerr << "listed input " << listed << " clashes with the input " << name
                          << "\n";
            } else {
                fs::copy_file(source, work / name);
                inputs[name] = source;
            }
        }
    }

    std::string command =
        "cd " + shell_quote(work.string()) + " && " + shell_quote(ravlin.string());
    for (const std::string& arg : split_blanks(read_file(case_dir / "cmd"))) {
        command += ' ';
        command += shell_quote(arg);
    }
    command += " > .stdout 2> .stderr";
    int status = run_shell(command);

    auto check = [&](const std::string& what, const std::string& expected,
                     const std::string& actual) {
        if (expected == actual) return;
        ok = false;
        std::cerr << what << " differs: " << describe_difference(expected, actual) << "\n";
    };
    const std::vector<std::string> expected_status =
        split_blanks(read_file(expected_dir / "status"));
    if (expected_status.empty()) {
        ok = false;
        std::cerr << "no expected/status: the case's expectations are not written yet\n";
    } else {
        check("exit status", expected_status[0] + "\n", std::to_string(status) + "\n");
    }
    check("standard output", read_file(expected_dir / "stdout"), read_file(work / ".stdout"));
    check("standard error", read_file(expected_dir / "stderr"), read_file(work / ".stderr"));

    const fs::path expected_files = expected_dir / "files";
    std::set<std::string> wanted = files_below(expected_files);
    for (const std::string& name : wanted) {
        if (!fs::exists(work / name)) {
            ok = false;
            std::cerr << "missing output file: " << name << "\n";
            continue;
        }
        check("file " + name, read_file(expected_files / name), read_file(work / name));
    }
    for (const std::string& name : files_below(work)) {
        if (name == ".stdout" || name == ".stderr" || wanted.count(name) != 0) continue;
        if (inputs.count(name) == 0) {
            ok = false;
            std::cerr << "unexpected output file: " << name << "\n";
        } else if (read_file(work / name) != read_file(inputs.at(name))) {
            ok = false;
            std::cerr << "input file changed: " << name << "\n";
        }
    }
    fs::remove_all(work);
    return ok ? 0 : 1;
}
