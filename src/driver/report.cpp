#include "driver/report.h"

#include <algorithm>
#include <functional>

#include "core/errors.h"
#include "ravlin.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

void start_report(AssemblyState& state, ReportState& report, ravlin::Report& sink) {
    report.sink = &sink;
    sink = ravlin::Report{};
    state.driver.report = &report;
}

void reserve_report(AssemblyState& state, std::string_view source) {
    ReportState* report = state.driver.report;
    if (report == nullptr) return;
    // A statement a line: room for them all at once.
    size_t lines = static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
    report->sink->statements.reserve(lines);
    report->sink->code.reserve(lines * 3);
}

void begin_report_pass(AssemblyState& state) {
    ReportState* report = state.driver.report;
    if (report == nullptr) return;
    report->line = 0;
    // Only pass 2's uses are reported: pass 1 meets names not defined yet.
    collect_symbol_uses(state, state.driver.pass_number == 2 ? &report->uses : nullptr);
}

void report_statement(AssemblyState& state) {
    ReportState& report = *state.driver.report;
    uint32_t line = ++report.line;
    // A label or EQU name: pass 2 meets the definitions in pass 1's order, so
    // the first line that names a symbol in its label field defined it.
    if (!state.driver.label_text.empty()) {
        if (const SymbolEntry* entry = find_symbol(state, state.driver.label_text))
            report.definitions.emplace_back(entry, line);
    }
    for (const SymbolUse& use : report.uses)
        report.references.emplace_back(use.symbol, ravlin::SourceSpan{line, use.begin, use.end});
    report.uses.clear();
    const CodeState& code = state.code;
    ravlin::StatementReport statement;
    statement.line = line;
    statement.address = code.listing_address;
    statement.value_truncated = code.value_truncated;
    // One buffer for every statement's bytes: a vector for each would make
    // the report cost more than the assembly.
    std::vector<uint8_t>& all = report.sink->code;
    statement.first_byte = static_cast<uint32_t>(all.size());
    statement.byte_count = static_cast<uint32_t>(code.code_length);
    all.insert(all.end(), code.code_buffer.begin(),
               code.code_buffer.begin() + static_cast<std::ptrdiff_t>(code.code_length));
    report.sink->statements.push_back(statement);
    uint8_t error = state.errors.line_error;
    if (error != 0) {
        ravlin::ErrorReport reported;
        const ErrorState& errors = state.errors;
        reported.where = {line, errors.error_begin, errors.error_end};
        if (errors.error_end <= errors.error_begin)
            reported.where = {line, 0, static_cast<uint32_t>(line_text(state).size())};
        reported.code = error;
        reported.message = std::string(error_message_table[error]);
        report.sink->errors.push_back(std::move(reported));
    }
}

void finish_report(AssemblyState& state) {
    if (state.driver.report == nullptr) return;
    ReportState& report = *state.driver.report;
    // By entry, each entry's in line order: its first definition is its first.
    auto by_entry = [](const auto& a, const auto& b) {
        return std::less<const SymbolEntry*>()(a.first, b.first);
    };
    std::stable_sort(report.definitions.begin(), report.definitions.end(), by_entry);
    std::stable_sort(report.references.begin(), report.references.end(), by_entry);
    report.sink->symbols.reserve(state.symbols.entry_count);
    visit_in_name_order(state.symbols, [&](const SymbolRecord& record) {
        ravlin::SymbolReport symbol;
        symbol.name = std::string(record.name());
        symbol.value = record.entry.value;
        const std::pair<const SymbolEntry*, uint32_t> key_line{&record.entry, 0};
        auto defined = std::lower_bound(report.definitions.begin(), report.definitions.end(),
                                        key_line, by_entry);
        if (defined != report.definitions.end() && defined->first == &record.entry)
            symbol.line = defined->second;
        const std::pair<const SymbolEntry*, ravlin::SourceSpan> key_use{&record.entry, {}};
        auto [first, last] =
            std::equal_range(report.references.begin(), report.references.end(), key_use, by_entry);
        symbol.references.reserve(static_cast<size_t>(last - first));
        for (auto use = first; use != last; ++use) symbol.references.push_back(use->second);
        report.sink->symbols.push_back(std::move(symbol));
    });
}

void drop_report(AssemblyState& state) {
    if (state.driver.report == nullptr) return;
    ReportState& report = *state.driver.report;
    // Emptied without a new allocation: out of memory may be why.
    report.sink->errors.clear();
    report.sink->statements.clear();
    report.sink->symbols.clear();
    report.sink->code.clear();
    collect_symbol_uses(state, nullptr);
}
