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
//   host                 optional: "posix" or "windows", the only host whose file
//                        names the case is about; elsewhere it is skipped
//                        (status 77)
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
#include "support/process.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr std::string_view THIS_HOST = "windows";
#else
constexpr std::string_view THIS_HOST = "posix";
#endif

// Status 77: CTest counts the case as skipped.
constexpr int SKIPPED = 77;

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
        if (entry.is_regular_file()) names.insert(utf8_name(fs::relative(entry.path(), root)));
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

    if (fs::exists(case_dir / "host")) {
        std::vector<std::string> hosts = split_blanks(read_file(case_dir / "host"));
        if (hosts.empty() || hosts[0] != THIS_HOST) {
            std::cerr << "skipped: the case is about file names of another host ("
                      << (hosts.empty() ? "" : hosts[0]) << ")\n";
            return SKIPPED;
        }
    }
    const fs::path work = make_scratch_directory("ravlin-golden-");

    // Every input in the working directory, with the file it came from.
    std::map<std::string, fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        std::string name = utf8_name(entry.path().filename());
        if (name == "cmd" || name == "inputs" || name == "expected" || name == "host") continue;
        fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive);
    }
    for (const std::string& name : files_below(work))
        inputs[name] = case_dir / path_from_utf8(name);

    bool ok = true;
    if (fs::exists(case_dir / "inputs")) {
        const fs::path root = case_dir.parent_path().parent_path().parent_path().parent_path();
        for (const std::string& listed : listed_inputs(case_dir / "inputs")) {
            const fs::path source = root / path_from_utf8(listed);
            const std::string name = utf8_name(source.filename());
            if (!fs::is_regular_file(source)) {
                ok = false;
                std::cerr << "listed input missing: " << listed << " (no file "
                          << utf8_name(source.lexically_normal()) << ")\n";
            } else if (inputs.count(name) != 0) {
                ok = false;
                std::cerr << "listed input " << listed << " clashes with the input " << name
                          << "\n";
            } else {
                fs::copy_file(source, work / path_from_utf8(name));
                inputs[name] = source;
            }
        }
    }

    Launch launch;
    launch.directory = work;
    launch.stdout_path = work / ".stdout";
    launch.stderr_path = work / ".stderr";
    int status = run_program(ravlin, split_blanks(read_file(case_dir / "cmd")), launch);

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
        const fs::path relative = path_from_utf8(name);
        if (!fs::exists(work / relative)) {
            ok = false;
            std::cerr << "missing output file: " << name << "\n";
            continue;
        }
        check("file " + name, read_file(expected_files / relative), read_file(work / relative));
    }
    for (const std::string& name : files_below(work)) {
        if (name == ".stdout" || name == ".stderr" || wanted.count(name) != 0) continue;
        if (inputs.count(name) == 0) {
            ok = false;
            std::cerr << "unexpected output file: " << name << "\n";
        } else if (read_file(work / path_from_utf8(name)) != read_file(inputs.at(name))) {
            ok = false;
            std::cerr << "input file changed: " << name << "\n";
        }
    }
    fs::remove_all(work);
    return ok ? 0 : 1;
}
