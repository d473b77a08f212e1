// An embedded run's report (ravlin::Report, for an editor): every statement of
// pass 2 with its address and bytes, every line's error, and every symbol with
// the line that defined it. Gathered only when asked for: a run without a
// report pays one test a statement.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assembly_state.h"
#include "ravlin.h"

// What the passes gather for a ravlin::Report.
struct ReportState {
    ravlin::Report* sink = nullptr;
    uint32_t line = 0;  // lines of pass 2 so far
    // Each label field's entry with its line, and each use of an entry with its
    // place, in line order; sorted by entry (by its place in memory: entries
    // never move) once the pass is over. Flat lists: a map's node for each would
    // cost more than the assembly.
    std::vector<std::pair<const SymbolEntry*, uint32_t>> definitions;
    std::vector<SymbolUse> uses;  // the statement's, from the scanner
    std::vector<std::pair<const SymbolEntry*, ravlin::SourceSpan>> references;
};

// The run's report is gathered in report, which goes into sink; both must
// outlive the run.
void start_report(AssemblyState& state, ReportState& report, ravlin::Report& sink);
// Room for the report of a source, gathered before the first pass.
void reserve_report(AssemblyState& state, std::string_view source);
// At the start of each pass.
void begin_report_pass(AssemblyState& state);

// After each statement of pass 2: its bytes, its error and what it defined.
void report_statement(AssemblyState& state);
// After pass 2: the symbols, in the table's name order.
void finish_report(AssemblyState& state);
// After a fatal condition: nothing of it is kept.
void drop_report(AssemblyState& state);
