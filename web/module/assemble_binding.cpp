// ravlin.assemble for JavaScript: the engine behind ravlin::assemble, built to
// WebAssembly with embind. Bytes go in and out as Uint8Array, never as
// JavaScript strings, so that a source with bytes outside ASCII, or not UTF-8
// at all, gives exactly what the ravlin command gives for the same file.
//
// Nothing here may take memory from the module's heap once the assembly is
// done: the outputs and the report are copied straight into JavaScript values
// (typed arrays, and texts decoded from views of the heap), never through
// embind's own string conversion, which allocates without a check.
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

// A copy of the bytes in a new Uint8Array: a view of the heap is good only
// until the heap next grows.
val byte_array(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(typed_memory_view(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data())));
}

val byte_array(std::span<const uint8_t> bytes) {
    return val::global("Uint8Array").new_(typed_memory_view(bytes.size(), bytes.data()));
}

// Texts of the report (messages, names) come from the source's bytes too:
// decoded as UTF-8 on the JavaScript side, with no copy in the heap.
struct TextDecoding {
    val decoder = val::global("TextDecoder").new_();

    val text(std::string_view bytes) const {
        return decoder.call<val>("decode", typed_memory_view(bytes.size(), bytes.data()));
    }
};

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

val span_object(const ravlin::SourceSpan& where) {
    val item = val::object();
    item.set("line", where.line);
    item.set("begin", where.begin);
    item.set("end", where.end);
    return item;
}

val errors_array(const ravlin::Report& report, const TextDecoding& decoding) {
    val errors = val::array();
    for (const ravlin::ErrorReport& error : report.errors) {
        val item = span_object(error.where);
        item.set("code", error.code);
        item.set("message", decoding.text(error.message));
        errors.call<void>("push", item);
    }
    return errors;
}

val statements_array(const ravlin::Report& report) {
    val statements = val::array();
    for (const ravlin::StatementReport& statement : report.statements) {
        val item = val::object();
        item.set("line", statement.line);
        item.set("address", statement.address);
        item.set("bytes", byte_array(report.bytes(statement)));
        item.set("truncated", statement.value_truncated);
        statements.call<void>("push", item);
    }
    return statements;
}

val symbols_array(const ravlin::Report& report, const TextDecoding& decoding) {
    val symbols = val::array();
    for (const ravlin::SymbolReport& symbol : report.symbols) {
        val references = val::array();
        for (const ravlin::SourceSpan& use : symbol.references) {
            references.call<void>("push", span_object(use));
        }
        val item = val::object();
        item.set("name", decoding.text(symbol.name));
        item.set("value", symbol.value);
        item.set("line", symbol.line);
        item.set("references", references);
        symbols.call<void>("push", item);
    }
    return symbols;
}

val hints_array(const std::vector<Hint>& hints, const TextDecoding& decoding) {
    val items = val::array();
    for (const Hint& hint : hints) {
        val item = span_object(hint.where);
        item.set("code", decoding.text(hint.code));
        item.set("message", decoding.text(hint.message));
        items.call<void>("push", item);
    }
    return items;
}

val result_object(int status, std::string_view listing, std::string_view object,
                  std::string_view messages) {
    val result = val::object();
    result.set("status", status);
    result.set("listing", byte_array(listing));
    result.set("object", byte_array(object));
    result.set("messages", byte_array(messages));
    result.set("errors", val::array());
    result.set("statements", val::array());
    result.set("symbols", val::array());
    result.set("hints", val::array());
    return result;
}

// Out of memory outside the engine (the copy of the source, the hints): the
// same end as inside it, with no output kept.
val out_of_memory_result() {
    return result_object(FATAL_STATUS, {}, {}, std::string_view(OUT_OF_MEMORY_TEXT));
}

// The source is copied into the heap for the engine; the engine itself never
// throws, and running out of memory around it ends the same way.
val assemble(const val& source_bytes, const val& given_options) {
    ravlin::Options options = options_from(given_options);
    ravlin::Assembly assembly;
    std::vector<Hint> hints;
    try {
        std::string source(source_bytes["length"].as<size_t>(), '\0');
        val(typed_memory_view(source.size(), reinterpret_cast<uint8_t*>(source.data())))
            .call<void>("set", source_bytes);
        assembly = ravlin::assemble(source, options);
        if (options.report && assembly.status != FATAL_STATUS) {
            hints = find_hints(source, assembly.report);
        }
    } catch (const std::bad_alloc&) {
        return out_of_memory_result();
    }
    // Memory ran out before the engine had room for even its message: the
    // message is still the one that status 255 has there.
    std::string_view messages = assembly.messages;
    if (assembly.status == FATAL_STATUS && messages.empty()) messages = OUT_OF_MEMORY_TEXT;
    val result = result_object(assembly.status, assembly.listing, assembly.object, messages);
    if (options.report) {
        TextDecoding decoding;
        result.set("errors", errors_array(assembly.report, decoding));
        result.set("statements", statements_array(assembly.report));
        result.set("symbols", symbols_array(assembly.report, decoding));
        result.set("hints", hints_array(hints, decoding));
    }
    return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(ravlin) { emscripten::function("assemble", &assemble); }
