// The native engine's report and hints for a source, one item a line, for
// tests/wasm/identity_test.js to compare with the WebAssembly module's: the
// native build is the oracle of the port.
//
//   report_dump SOURCE [-c]
//
// Lines, in the report's order:
//   E line begin end code MESSAGE
//   S line address BYTES truncated
//   Y NAME value line line:begin-end...
//   H line begin end CODE MESSAGE
// with every text and the bytes in hexadecimal, so that no byte of a source
// can make a line ambiguous.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hints.h"
#include "ravlin.h"

namespace {

void print_hex(std::string_view bytes) {
    std::printf(" ");
    if (bytes.empty()) std::printf("-");
    for (unsigned char byte : bytes) std::printf("%02x", byte);
}

void print_span(const ravlin::SourceSpan& where) {
    std::printf(" %u %u %u", where.line, where.begin, where.end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_dump SOURCE [-c]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ravlin::Options options;
    options.report = true;
    options.quiet = true;
    options.case_sensitive = argc > 2 && std::string_view(argv[2]) == "-c";
    ravlin::Assembly assembly = ravlin::assemble(source, options);
    const ravlin::Report& report = assembly.report;
    for (const ravlin::ErrorReport& error : report.errors) {
        std::printf("E");
        print_span(error.where);
        std::printf(" %u", error.code);
        print_hex(error.message);
        std::printf("\n");
    }
    for (const ravlin::StatementReport& statement : report.statements) {
        std::span<const uint8_t> bytes = report.bytes(statement);
        std::printf("S %u %u", statement.line, statement.address);
        print_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::printf(" %d\n", statement.value_truncated ? 1 : 0);
    }
    for (const ravlin::SymbolReport& symbol : report.symbols) {
        std::printf("Y");
        print_hex(symbol.name);
        std::printf(" %u %u", symbol.value, symbol.line);
        for (const ravlin::SourceSpan& use : symbol.references) {
            std::printf(" %u:%u-%u", use.line, use.begin, use.end);
        }
        std::printf("\n");
    }
    if (assembly.status != 255) {
        for (const Hint& hint : find_hints(source, report)) {
            std::printf("H");
            print_span(hint.where);
            print_hex(hint.code);
            print_hex(hint.message);
            std::printf("\n");
        }
    }
    return 0;
}
