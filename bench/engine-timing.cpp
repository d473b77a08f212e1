// The native engine's time for one source, in memory, as the playground's
// worker runs it: ravlin::assemble with the report, then the hints.
//
//   engine-timing SOURCE ROUNDS [f][s][i][c]
//
// Prints two medians in milliseconds, one a line: "assemble MS" (the report
// included) and "assemble+hints MS".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hints.h"
#include "ravlin.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: engine-timing SOURCE ROUNDS [fsic]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    const int rounds = std::max(1, std::atoi(argv[2]));
    const std::string_view flags = argc > 3 ? argv[3] : "";
    ravlin::Options options;
    options.full_listing = flags.find('f') != std::string_view::npos;
    options.symbol_listing = flags.find('s') != std::string_view::npos;
    options.intel_hex = flags.find('i') != std::string_view::npos;
    options.case_sensitive = flags.find('c') != std::string_view::npos;
    options.report = true;

    std::vector<double> assemble_times;
    std::vector<double> hinted_times;
    size_t checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        ravlin::Assembly assembly = ravlin::assemble(source, options);
        assemble_times.push_back(milliseconds_since(start));
        std::vector<Hint> hints = find_hints(source, assembly.report);
        hinted_times.push_back(milliseconds_since(start));
        // Kept, so that the compiler cannot leave the work out.
        checksum += assembly.listing.size() + assembly.object.size() + hints.size();
    }
    std::printf("assemble %.2f\nassemble+hints %.2f\n", median(assemble_times),
                median(hinted_times));
    return checksum == 0 ? 1 : 0;
}
