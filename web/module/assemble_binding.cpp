// The engine behind ravlin::assemble for JavaScript, built to WebAssembly
// with embind. Bytes go in and out as Uint8Array, never as JavaScript
// strings, so that a source with bytes outside ASCII, or not UTF-8 at all,
// gives exactly what the ravlin command gives for the same file.
//
// The report goes out flat: numbers in Uint32Arrays, every text's bytes one
// after another in one Uint8Array. assemble.js (the module's post-js) makes
// the objects of ravlin.assemble from them: 49,000 statements made one
// property at a time through embind took twenty times as long as the
// assembly itself.
//
// Embind's own string conversion allocates without a check: no std::string
// goes out through it. Everything this takes from the heap is taken inside
// the try, and running out of it there ends the same way as in the engine.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hints.h"
#include "ravlin.h"

using emscripten::typed_memory_view;
using emscripten::val;

namespace {

constexpr int FATAL_STATUS = 255;
constexpr char OUT_OF_MEMORY_TEXT[] = "Out of memory\n";

// A copy in a new typed array: a view of the heap is good only until the heap
// next grows.
template <typename Number>
val copied_array(const char* type, std::span<const Number> numbers) {
    return val::global(type).new_(typed_memory_view(numbers.size(), numbers.data()));
}

val byte_array(std::string_view bytes) {
    return copied_array(
        "Uint8Array",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool flag(const val& options, const char* name, bool fallback) {
    val field = options[name];
    return field.isUndefined() ? fallback : field.as<bool>();
}

// p= and w= are 16-bit on the command line: a number is taken as the command
// line takes its digits, modulo 65536, and anything that is no number as 0.
uint16_t setting(const val& options, const char* name, uint16_t fallback) {
    val field = options[name];
    if (field.isUndefined()) return fallback;
    double number = field.as<double>();
    if (!std::isfinite(number)) return 0;
    double wrapped = std::fmod(std::trunc(number), 65536.0);
    if (wrapped < 0) wrapped += 65536.0;
    return static_cast<uint16_t>(wrapped);
}

ravlin::Options options_from(const val& given) {
    ravlin::Options options;
    if (given.isUndefined() || given.isNull()) return options;
    options.case_sensitive = flag(given, "caseSensitive", options.case_sensitive);
    options.full_listing = flag(given, "fullListing", options.full_listing);
    options.intel_hex = flag(given, "intelHex", options.intel_hex);
    options.quiet = flag(given, "quiet", options.quiet);
    options.symbol_listing = flag(given, "symbolListing", options.symbol_listing);
    options.page_length = setting(given, "pageLength", options.page_length);
    options.page_width = setting(given, "pageWidth", options.page_width);
    options.report = flag(given, "report", options.report);
    return options;
}

// The report as assemble.js reads it. A text is its number in texts: its
// bytes end at text_ends[number].
struct FlatReport {
    std::vector<uint32_t> errors;      // line, begin, end, code, message
    std::vector<uint32_t> statements;  // line, address, first byte, byte count, truncated
    std::vector<uint32_t> symbols;     // name, value, line, first reference, reference count
    std::vector<uint32_t> references;  // line, begin, end
    std::vector<uint32_t> hints;       // line, begin, end, code, message
    std::string texts;
    std::vector<uint32_t> text_ends;

    uint32_t text(std::string_view bytes) {
        texts.append(bytes);
        text_ends.push_back(static_cast<uint32_t>(texts.size()));
        return static_cast<uint32_t>(text_ends.size() - 1);
    }
};

void add_span(std::vector<uint32_t>& numbers, const ravlin::SourceSpan& where) {
    numbers.insert(numbers.end(), {where.line, where.begin, where.end});
}

FlatReport flat_report(const ravlin::Report& report, const std::vector<Hint>& hints) {
    FlatReport flat;
    for (const ravlin::ErrorReport& error : report.errors) {
        add_span(flat.errors, error.where);
        flat.errors.insert(flat.errors.end(), {error.code, flat.text(error.message)});
    }
    flat.statements.reserve(report.statements.size() * 5);
    for (const ravlin::StatementReport& statement : report.statements) {
        flat.statements.insert(flat.statements.end(),
                               {statement.line, statement.address, statement.first_byte,
                                statement.byte_count, statement.value_truncated ? 1u : 0u});
    }
    for (const ravlin::SymbolReport& symbol : report.symbols) {
        uint32_t first_reference = static_cast<uint32_t>(flat.references.size() / 3);
        for (const ravlin::SourceSpan& use : symbol.references) add_span(flat.references, use);
        flat.symbols.insert(flat.symbols.end(),
                            {flat.text(symbol.name), symbol.value, symbol.line, first_reference,
                             static_cast<uint32_t>(symbol.references.size())});
    }
    for (const Hint& hint : hints) {
        add_span(flat.hints, hint.where);
        uint32_t code = flat.text(hint.code);
        flat.hints.insert(flat.hints.end(), {code, flat.text(hint.message)});
    }
    return flat;
}

val numbers_array(const std::vector<uint32_t>& numbers) {
    return copied_array("Uint32Array", std::span<const uint32_t>(numbers));
}

val report_object(const FlatReport& flat, const ravlin::Report& report) {
    val out = val::object();
    out.set("errors", numbers_array(flat.errors));
    out.set("statements", numbers_array(flat.statements));
    out.set("code", copied_array("Uint8Array", std::span<const uint8_t>(report.code)));
    out.set("symbols", numbers_array(flat.symbols));
    out.set("references", numbers_array(flat.references));
    out.set("hints", numbers_array(flat.hints));
    out.set("texts", byte_array(flat.texts));
    out.set("textEnds", numbers_array(flat.text_ends));
    return out;
}

val result_object(int status, std::string_view listing, std::string_view object,
                  std::string_view messages) {
    val result = val::object();
    result.set("status", status);
    result.set("listing", byte_array(listing));
    result.set("object", byte_array(object));
    result.set("messages", byte_array(messages));
    return result;
}

// Out of memory outside the engine (the copy of the source, the hints, the
// flat report): the same end as inside it, with no output kept.
val out_of_memory_result() {
    return result_object(FATAL_STATUS, {}, {}, std::string_view(OUT_OF_MEMORY_TEXT));
}

// The source is copied into the heap for the engine; the engine itself never
// throws, and running out of memory around it ends the same way.
val assemble_flat(const val& source_bytes, const val& given_options) {
    ravlin::Options options = options_from(given_options);
    ravlin::Assembly assembly;
    FlatReport flat;
    try {
        std::string source(source_bytes["length"].as<size_t>(), '\0');
        val(typed_memory_view(source.size(), reinterpret_cast<uint8_t*>(source.data())))
            .call<void>("set", source_bytes);
        assembly = ravlin::assemble(source, options);
        if (options.report && assembly.status != FATAL_STATUS) {
            flat = flat_report(assembly.report, find_hints(source, assembly.report));
        }
    } catch (const std::bad_alloc&) {
        return out_of_memory_result();
    }
    // Memory ran out before the engine had room for even its message: the
    // message is still the one that status 255 has there.
    std::string_view messages = assembly.messages;
    if (assembly.status == FATAL_STATUS && messages.empty()) messages = OUT_OF_MEMORY_TEXT;
    val result = result_object(assembly.status, assembly.listing, assembly.object, messages);
    if (options.report && assembly.status != FATAL_STATUS) {
        result.set("report", report_object(flat, assembly.report));
    }
    return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(ravlin) { emscripten::function("assembleFlat", &assemble_flat); }
