// ravlin: the command-line front end of the Talverin Z80 assembler.
#include <string>
#include <string_view>
#include <vector>

#include "core/host_files.h"
#include "driver/assembler.h"

#ifdef _WIN32
// Windows hands over the command line as UTF-16: each argument goes on as
// UTF-8, so that a file name outside the ANSI code page reaches the file
// system whole.
int wmain(int argc, wchar_t** argv) {
    use_binary_standard_streams();
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::wstring_view wide(argv[i]);
        words.push_back(utf8_from_utf16(std::u16string(wide.begin(), wide.end())));
    }
    std::vector<std::string_view> args(words.begin(), words.end());
    return run_assembler(args);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run_assembler(args);
}
#endif
