// ravlin: the command-line front end of the Talverin Z80 assembler.
#include <string_view>
#include <vector>

#include "driver/assembler.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run_assembler(args);
}
