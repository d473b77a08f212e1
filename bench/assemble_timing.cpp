// The native in-memory engine timed the way bench/wasm-speed times the
// WebAssembly module: one source assembled by ravlin::assemble again and
// again in one process, with no file and no process start in the time.
//
//   assemble_timing SOURCE ROUNDS [-f] [-s] [-q] [-r]
//
// -r asks for the report and finds the hints in it, as the playground does
// (and the language server). Prints the median and the
// fastest run in milliseconds, after two runs to warm up that are not
// counted, and the status and sizes of the last run's outputs.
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

ravlin::Options options_from(int argc, char** argv) {
    ravlin::Options options;
    for (int i = 3; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "-f") options.full_listing = true;
        if (flag == "-s") options.symbol_listing = true;
        if (flag == "-q") options.quiet = true;
        if (flag == "-r") options.report = true;
    }
    return options;
}

double milliseconds_of_one_run(const std::string& source, const ravlin::Options& options,
                               ravlin::Assembly& last) {
    auto start = std::chrono::steady_clock::now();
    last = ravlin::assemble(source, options);
    if (options.report) {
        std::vector<Hint> hints = find_hints(source, last.report);
        if (hints.size() > source.size()) std::abort();  // kept, not optimised away
    }
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: assemble_timing SOURCE ROUNDS [-f] [-s] [-q] [-r]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int rounds = std::max(1, std::atoi(argv[2]));
    ravlin::Options options = options_from(argc, argv);

    ravlin::Assembly last;
    for (int i = 0; i < 2; ++i) milliseconds_of_one_run(source, options, last);
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(milliseconds_of_one_run(source, options, last));
    std::sort(times.begin(), times.end());
    std::printf("median %.2f ms, fastest %.2f ms; status %d, listing %zu bytes, object %zu bytes\n",
                times[times.size() / 2], times.front(), last.status, last.listing.size(),
                last.object.size());
    return 0;
}
