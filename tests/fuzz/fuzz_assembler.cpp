// libFuzzer target: a complete two-pass assembly of an arbitrary byte string.
// The first byte picks the options (-c -f -i -s -t and whether p= and w= are
// given), the next two the page length and width; the rest is the source.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "core/assembly_state.h"

namespace {

std::string scratch_path(const char* extension) {
    static const std::string directory = [] {
        const char* shm = "/dev/shm";
        return std::string(access(shm, W_OK) == 0 ? shm : "/tmp");
    }();
    return directory + "/ravlin-fuzz-" + std::to_string(getpid()) + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const uint8_t page = data[1];
    const uint8_t width = data[2];

    const std::string source = scratch_path(".asm");
    const std::string listing = scratch_path(".lst");
    const std::string object = scratch_path(".hex");
    if (std::FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data + 3, 1, size - 3, file);
        std::fclose(file);
    } else {
        return 0;
    }

    std::vector<std::string> args = {source, "l=" + listing, "c=" + object, "-q"};
    std::string letters = "-";
    if (flags & 0x01) letters += 'c';
    if (flags & 0x02) letters += 'f';
    if (flags & 0x04) letters += 'i';
    if (flags & 0x08) letters += 's';
    args.push_back(letters);
    if (flags & 0x10) args.push_back("p=" + std::to_string(page % 70));
    if (flags & 0x20) args.push_back("w=" + std::to_string(width));

    std::vector<std::string_view> views(args.begin(), args.end());
    auto state = std::make_unique<AssemblyState>();
    int status = run_assembler(*state, views);
    if (status < 0 || status > 255) __builtin_trap();
    return 0;
}
