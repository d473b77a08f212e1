// Running a program from a test: an argument vector handed to the host as it
// is (fork and exec on POSIX, CreateProcessW on Windows), never a shell's text,
// so no quoting rule of a shell or of cmd stands between a test and the
// arguments it means. Names and arguments are UTF-8 on every host.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

// True on a host whose tests can use what POSIX gives (fork, rlimits, fifos,
// symbolic links, /dev/full, LD_PRELOAD): a test that needs one of them skips,
// saying why, where this is false.
#ifdef _WIN32
inline constexpr bool POSIX_HOST = false;
#else
inline constexpr bool POSIX_HOST = true;
#endif

// A path's name as UTF-8 text, and a path from UTF-8 text: the narrow
// conversions of std::filesystem use the ANSI code page on Windows.
inline std::string utf8_name(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The words of a text separated by blanks (spaces, tabs, newlines).
inline std::vector<std::string> split_blanks(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\n' &&
               text[at] != '\r')
            ++at;
        if (at > start) words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

// A new, empty directory of its own under the temporary directory.
inline std::filesystem::path make_scratch_directory(std::string_view prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (std::string(prefix) + std::to_string(random() % 1000000000));
        std::error_code error;
        if (std::filesystem::create_directory(dir, error)) return dir;
        if (error)
            throw std::filesystem::filesystem_error("cannot make a scratch directory", dir, error);
    }
}

// How a program is started: where, where its standard output and error go,
// and what POSIX alone can add (settings of the environment and limits, which
// a test that needs them skips elsewhere).
struct Launch {
    std::filesystem::path directory;
    std::filesystem::path stdout_path;  // a file created or emptied; /dev/full on POSIX
    std::filesystem::path stderr_path;
    std::vector<std::pair<std::string, std::string>> environment;
    unsigned long address_space_kib = 0;  // ulimit -v: 0 for none
    unsigned long stack_kib = 0;          // ulimit -s: 0 for none
    // A program still running after this long is killed, and counts as one
    // that did not exit normally: a test that hangs fails instead.
    unsigned timeout_seconds = 300;
};

#ifdef _WIN32

inline std::wstring wide_text(std::string_view text) {
    if (text.empty()) return {};
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime's parser of a command line reads it back:
// quotes around it when it is empty or holds a blank or a quote, a backslash
// before each quote, and the backslashes that precede a quote doubled.
inline void append_command_word(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

inline HANDLE inheritable_output(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program's exit status, or -1 when it could not start, did not end by
// returning a status of 0 to 255 (an exception, an abort), or was asked for
// what only POSIX gives.
inline int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const Launch& launch) {
    if (!launch.environment.empty() || launch.address_space_kib != 0 || launch.stack_kib != 0) {
        return -1;
    }
    std::wstring line;
    append_command_word(line, program.wstring());
    for (const std::string& arg : args) append_command_word(line, wide_text(arg));
    HANDLE out = inheritable_output(launch.stdout_path);
    HANDLE err = inheritable_output(launch.stderr_path);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    int status = -1;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        std::wstring directory = launch.directory.wstring();
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, launch.timeout_seconds * 1000) !=
                WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 0x100);
                WaitForSingleObject(process.hProcess, INFINITE);
            } else if (GetExitCodeProcess(process.hProcess, &code) && code <= 255) {
                status = static_cast<int>(code);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    for (HANDLE handle : {out, err, in}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    return status;
}

#else

// The program's exit status, or -1 when it could not start or a signal ended it.
inline int run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const Launch& launch) {
    std::string program_name = program.string();
    std::vector<char*> argv;
    argv.push_back(program_name.data());
    std::vector<std::string> words(args);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The environment with the launch's settings in place of any of the same name.
    std::vector<std::string> settings;
    for (const auto& [name, value] : launch.environment) settings.push_back(name + '=' + value);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const auto& [name, value] : launch.environment) {
            replaced = replaced || (std::strncmp(*entry, name.c_str(), name.size()) == 0 &&
                                    (*entry)[name.size()] == '=');
        }
        if (!replaced) envp.push_back(*entry);
    }
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Only calls that are safe between fork and exec: the child reports a
        // failure by its status alone.
        auto redirect = [](const std::filesystem::path& path, int target) {
            int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0) ::_exit(127);
            if (file == target) return;  // opened as the very descriptor it replaces
            if (::dup2(file, target) < 0) ::_exit(127);
            ::close(file);
        };
        if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(127);
        redirect(launch.stdout_path, 1);
        redirect(launch.stderr_path, 2);
        int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing > 0) {
            ::dup2(nothing, 0);
            ::close(nothing);
        }
        auto limit = [](int resource, unsigned long kib) {
            if (kib == 0) return;
            rlimit value{static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
            if (::setrlimit(resource, &value) != 0) ::_exit(127);
        };
        limit(RLIMIT_AS, launch.address_space_kib);
        limit(RLIMIT_STACK, launch.stack_kib);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Waits in steps of 10 ms, so that a child that hangs can be killed.
    int raw = 0;
    for (unsigned long waited_ms = 0;; waited_ms += 10) {
        pid_t done = ::waitpid(child, &raw, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return -1;
        if (waited_ms >= launch.timeout_seconds * 1000UL) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

#endif
