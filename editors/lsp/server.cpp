/*
 * Runs the language server as one loop that takes a message, or a pause that has run out, and
 * deals with it before the next. Requests go through a table of handlers and get one response;
 * notifications change the open documents. A document is assembled when it is opened, when its
 * text has rested for REASSEMBLY_PAUSE, or when a request needs its report, and its diagnostics
 * are published after each assembly. The stage moves from waiting for initialize to running to
 * shut down, and decides what is accepted.
 */
#include "server.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <string_view>

#include "core/characters.h"
#include "core/tables.h"
#include "hints.h"
#include "protocol.h"
#include "t_states.h"

using nlohmann::json;

Server::Server(int input_fd, int output_fd, std::FILE* log)
    : reader_(input_fd), output_fd_(output_fd), log_(log) {}

int Server::run() {
    // Out of memory outside a message's own handling (reading the input, or
    // answering that a message ran out of memory) ends the server: what it
    // was reading may be lost, and memory that stays exhausted would fail
    // every later turn of the loop alike.
    try {
        while (!exit_requested_ && !output_lost_) {
            // With no document waiting for assembly there is no time limit, and the reader blocks
            // until input comes. A message that is ready is taken before a pause that has run out.
            ReadResult read = reader_.next(time_to_next_assembly());
            switch (read.status) {
                case ReadStatus::message: handle_body(read.body); break;
                case ReadStatus::timeout: assemble_paused_documents(); break;
                case ReadStatus::bad_header:
                    log("a broken header: " + read.problem);
                    // The id is null, because a message whose header is broken was never read.
                    send(rpc::error_response(nullptr, rpc::PARSE_ERROR, read.problem));
                    break;
                case ReadStatus::end:
                    if (!read.problem.empty()) log(read.problem);
                    return 1;
            }
        }
    } catch (const std::bad_alloc&) {
        log("out of memory between messages: the server ends");
        return 1;
    }
    // Success needs both shutdown and exit. An exit without shutdown, a lost output or the end of
    // input gives 1.
    return exit_requested_ && stage_ == Stage::shut_down ? 0 : 1;
}

// Allocates nothing, so that it can tell of memory running out.
void Server::log(std::string_view text) {
    // The text need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(log_, "ravlin-lsp: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(log_);
}

void Server::send(const json& message) {
    // Once a write has failed nothing more is written, and run() leaves its loop after the current
    // message.
    if (output_lost_) return;
    if (!write_all(output_fd_, framed(rpc::serialized(message)))) {
        log("the output is gone");
        output_lost_ = true;
    }
}

// The boundary of a message: what the JSON library throws for it ends here,
// as an error response to it where it was a request.
void Server::handle_body(const std::string& body) {
    // Declared outside both try blocks, so that the handlers of the second can still read the id.
    // Parsing has a block of its own because a failure there leaves no id to answer with.
    json message;
    try {
        message = json::parse(body);
    } catch (const json::exception& error) {
        log(std::string("a message that is not JSON: ") + error.what());
        send(rpc::error_response(nullptr, rpc::PARSE_ERROR, "Parse error"));
        return;
    }
    try {
        handle_message(message);
    } catch (const json::exception& error) {
        log(std::string("a message with the wrong shape: ") + error.what());
        // A notification with the wrong shape is logged and gets no answer, as it has no id.
        if (message.is_object() && message.contains("id") && message.contains("method"))
            send(rpc::error_response(message["id"], rpc::INVALID_PARAMS, error.what()));
    } catch (const std::bad_alloc&) {
        log("out of memory for a message");
        if (message.is_object() && message.contains("id"))
            send(rpc::error_response(message["id"], rpc::INTERNAL_ERROR, "Out of memory"));
    }
}

void Server::handle_message(const json& message) {
    if (!message.is_object() || !message.contains("method")) {
        // A response to a request of ours (there are none) is let go.
        if (message.is_object() && (message.contains("result") || message.contains("error")))
            return;
        send(rpc::error_response(nullptr, rpc::INVALID_REQUEST, "Invalid Request"));
        return;
    }
    const json& method = message["method"];
    // A missing id and a null one both leave a null here, and has_id tells them apart: without the
    // field the message is a notification, with a null it is refused.
    json id = message.contains("id") ? message["id"] : json();
    bool has_id = message.contains("id");
    if (!method.is_string() || (has_id && !id.is_string() && !id.is_number_integer())) {
        // An id that is neither a number nor a string is no id to answer with.
        bool id_usable = id.is_string() || id.is_number_integer();
        send(rpc::error_response(id_usable ? id : json(), rpc::INVALID_REQUEST, "Invalid Request"));
        return;
    }
    // Params may be left out, or null (as shutdown's and exit's often are).
    json params = message.contains("params") ? message["params"] : json();
    // An empty object lets the handlers look fields up: a missing field then throws out of at()
    // and is answered as invalid params, while value() falls back to its default. On a null,
    // value() would throw.
    if (params.is_null()) params = json::object();
    if (has_id)
        handle_request(id, method.get<std::string>(), params);
    else
        handle_notification(method.get<std::string>(), params);
}

void Server::handle_request(const json& id, const std::string& method, const json& params) {
    // Built once, at the first request. The keys view string literals, so they outlive the map.
    static const std::map<std::string_view, Handler> handlers = {
        {"initialize", &Server::initialize},
        {"shutdown", &Server::shutdown},
        {"textDocument/hover", &Server::hover},
        {"textDocument/definition", &Server::definition},
        {"textDocument/references", &Server::references},
        {"textDocument/documentSymbol", &Server::document_symbols},
        {"textDocument/completion", &Server::completion},
    };
    // The stage is checked before the method's name: an unknown method sent too early is answered
    // "not initialized", not "not found", and a second initialize after shutdown is answered as
    // shut down.
    if (stage_ == Stage::waiting_for_initialize && method != "initialize") {
        send(rpc::error_response(id, rpc::SERVER_NOT_INITIALIZED, "Server not initialized"));
        return;
    }
    if (stage_ == Stage::shut_down) {
        send(rpc::error_response(id, rpc::INVALID_REQUEST, "Shut down: only exit is left"));
        return;
    }
    auto handler = handlers.find(method);
    if (handler == handlers.end()) {
        send(rpc::error_response(id, rpc::METHOD_NOT_FOUND, "Method not found: " + method));
        return;
    }
    if (method == "initialize" && stage_ != Stage::waiting_for_initialize) {
        send(rpc::error_response(id, rpc::INVALID_REQUEST, "Initialized already"));
        return;
    }
    // The handler runs to its end before the response is sent. Diagnostics it publishes on the way
    // go out ahead of the response, and if it throws nothing has been answered yet, so handle_body
    // can send the error as the one response.
    send(rpc::response(id, (this->*handler->second)(params)));
}

void Server::handle_notification(const std::string& method, const json& params) {
    if (method == "exit") {
        // Accepted at any stage. It sets a flag and no more: run() ends its loop and works out the
        // exit status.
        exit_requested_ = true;
        return;
    }
    // Before initialize, and after shutdown, notifications other than exit are dropped.
    if (stage_ != Stage::running) return;
    if (method == "textDocument/didOpen")
        did_open(params);
    else if (method == "textDocument/didChange")
        did_change(params);
    else if (method == "textDocument/didClose")
        did_close(params);
}

json Server::initialize(const json& params) {
    const json options = params.value("initializationOptions", json::object());
    // The options may be sent as null, which is not an object and leaves the case setting alone. A
    // caseSensitive that is no boolean throws before the stage changes, so the client can still
    // initialize.
    if (options.is_object()) case_sensitive_ = options.value("caseSensitive", false);
    stage_ = Stage::running;
    // did_change relies on full sync: it keeps the last change as the whole text, which would lose
    // the document if the client sent partial edits.
    json sync = {{"openClose", true}, {"change", lsp::TEXT_DOCUMENT_SYNC_FULL}};
    json capabilities = {{"textDocumentSync", sync},       {"hoverProvider", true},
                         {"definitionProvider", true},     {"referencesProvider", true},
                         {"documentSymbolProvider", true}, {"completionProvider", json::object()}};
    return {{"capabilities", capabilities},
            {"serverInfo", {{"name", "ravlin-lsp"}, {"version", "1.0.0"}}}};
}

json Server::shutdown(const json&) {
    // The documents stay in place, but from here on requests are refused and notifications other
    // than exit are dropped.
    stage_ = Stage::shut_down;
    return nullptr;
}

void Server::did_open(const json& params) {
    const json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    // Opening a URI that is already open replaces its document. The lookup on the next line
    // therefore finds one in any case.
    documents_.open(uri, item.at("text").get<std::string>(), item.value("version", int64_t{0}));
    assemble_and_publish(uri, *documents_.find(uri));
}

// Stores the new text and leaves the assembly for later. Each change restarts the pause, so a
// burst of typing costs one assembly at its end, unless a request asks for the report in between.
void Server::did_change(const json& params) {
    const json& item = params.at("textDocument");
    const json& changes = params.at("contentChanges");
    // Full sync: each change is the whole text, and the last one is the text now.
    if (!changes.is_array() || changes.empty()) return;
    std::string uri = item.at("uri").get<std::string>();
    if (!documents_.change(uri, changes.back().at("text").get<std::string>(),
                           item.value("version", int64_t{0})))
        log("a change to a document that is not open: " + uri);
}

void Server::did_close(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // Closing a document that is not open erases nothing, and the empty list is sent all the same.
    documents_.close(uri);
    // Its errors leave the editor with it.
    send(rpc::notification("textDocument/publishDiagnostics",
                           {{"uri", uri}, {"diagnostics", json::array()}}));
}

// The shortest time left among the documents still to be assembled, or nothing when there are
// none. With 100 ms left for one and 250 ms for another the answer is 100 ms, after which the loop
// comes back for the second.
std::optional<std::chrono::milliseconds> Server::time_to_next_assembly() const {
    std::optional<std::chrono::milliseconds> soonest;
    auto now = std::chrono::steady_clock::now();
    for (const auto& [uri, document] : documents_.all()) {
        if (document->assembled()) continue;
        // Rounded up, so that the wait ends with the pause over, not just before.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(document->changed_at() +
                                                                 REASSEMBLY_PAUSE - now);
        // The pause may have run out while messages were being handled. Zero makes the reader
        // check for input without waiting and then report a timeout.
        left = std::max(left, std::chrono::milliseconds{0});
        if (!soonest || left < *soonest) soonest = left;
    }
    return soonest;
}

// Runs outside handle_body, so running out of memory here reaches run() and ends the server, while
// the same failure inside a message is answered and the loop goes on.
void Server::assemble_paused_documents() {
    // Taken once for all documents: one whose pause ends while another is assembled waits for the
    // next turn of the loop.
    auto now = std::chrono::steady_clock::now();
    for (const auto& [uri, document] : documents_.all()) {
        if (!document->assembled() && document->changed_at() + REASSEMBLY_PAUSE <= now)
            assemble_and_publish(uri, *document);
    }
}

// A request about a document answers from its text now, not from the text
// before a change still waiting for its pause.
Document* Server::assembled_document(const std::string& uri) {
    // The result is null for a document that is not open, and callers must check it. A mere hover
    // can publish diagnostics through this call, when a change was still waiting.
    Document* document = documents_.find(uri);
    if (document != nullptr && !document->assembled()) assemble_and_publish(uri, *document);
    return document;
}

// Replaces the document's report, so symbols and statements found in it earlier must not be used
// after this call. When memory runs out, the exception skips the publishing and the document stays
// to be assembled again.
void Server::assemble_and_publish(const std::string& uri, Document& document) {
    document.assemble(case_sensitive_);
    publish_diagnostics(uri, document);
}

void Server::publish_diagnostics(const std::string& uri, const Document& document) {
    json diagnostics = json::array();
    auto add = [&](const ravlin::SourceSpan& where, int severity, json code,
                   const std::string& message) {
        // The report counts lines from 1 and the protocol from 0.
        diagnostics.push_back(
            {{"range", lsp::byte_range(document.lines(), where.line - 1, where.begin, where.end)},
             {"severity", severity},
             {"source", "ravlin"},
             {"code", std::move(code)},
             {"message", message}});
    };
    // Each error over the name it is about, or its whole line.
    for (const ravlin::ErrorReport& error : document.report().errors) {
        // Errors and hints share one limit and errors go first, so a source with MAX_DIAGNOSTICS
        // errors shows no hints.
        if (diagnostics.size() == MAX_DIAGNOSTICS) break;
        add(error.where, lsp::SEVERITY_ERROR, error.code, error.message);
    }
    // The hints, warnings beside the errors: what ravlin takes without a word.
    for (const Hint& hint : find_hints(document.text(), document.report())) {
        if (diagnostics.size() == MAX_DIAGNOSTICS) break;
        add(hint.where, lsp::SEVERITY_WARNING, hint.code, hint.message);
    }
    // The list replaces what the editor showed for this URI before, so it is sent even when empty.
    // The version says which text it belongs to.
    send(rpc::notification(
        "textDocument/publishDiagnostics",
        {{"uri", uri}, {"version", document.version()}, {"diagnostics", diagnostics}}));
}

// Finds the document and the byte that a request points at, with the document assembled first, so
// that callers can use its report straight away. Nothing comes back for a document that is not
// open or a line outside the text; a missing field throws, and handle_body answers it.
std::optional<Server::Cursor> Server::cursor_of(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    Document* document = assembled_document(uri);
    const json& position = params.at("position");
    // Read as signed 64-bit numbers, so that a negative one is seen and refused instead of turning
    // into a large line number.
    auto line = position.at("line").get<int64_t>();
    auto character = position.at("character").get<int64_t>();
    if (document == nullptr || line < 0 || character < 0 ||
        static_cast<uint64_t>(line) >= document->lines().count())
        return std::nullopt;
    auto index = static_cast<uint32_t>(line);
    // Capped rather than cut down to 32 bits: 4294967296 would otherwise become column 0.
    uint32_t column = static_cast<uint32_t>(std::min<int64_t>(character, UINT32_MAX));
    return Cursor{uri, document, index,
                  byte_offset_of_column(document->lines().line(index), column)};
}

// Spells a name as the symbol table holds it. It goes by the same case_sensitive_ that
// assemble_and_publish passes to the assembly; if the two differed, lookups would miss.
std::string Server::folded(std::string_view name) const {
    std::string text(name);
    if (!case_sensitive_) {
        for (char& c : text) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A label may be written with its colon, which is not part of its name.
const ravlin::SymbolReport* Server::symbol_named(const Document& document,
                                                 std::string_view word) const {
    // The word is tried as written before its colons are taken off, so a name held with a colon is
    // found first. "loop:" without case sensitivity is tried as "LOOP:" and then as "LOOP". A word
    // of nothing but colons names no symbol.
    std::string name = folded(word);
    if (const ravlin::SymbolReport* symbol = document.find_symbol(name)) return symbol;
    while (!name.empty() && name.back() == ':') name.pop_back();
    return name.empty() ? nullptr : document.find_symbol(name);
}

// Sets word to the name around the cursor even when no symbol has that name. An empty range means
// that the cursor is on no name.
const ravlin::SymbolReport* Server::symbol_at(const Cursor& cursor, ByteRange& word) const {
    std::string_view line = cursor.document->lines().line(cursor.line);
    word = name_around(line, cursor.byte);
    if (word.begin == word.end) return nullptr;
    return symbol_named(*cursor.document, line.substr(word.begin, word.end - word.begin));
}

// The label's own columns at the start of its line, or the whole line when
// the definition is spelt otherwise.
json Server::definition_range(const Document& document, const ravlin::SymbolReport& symbol) const {
    uint32_t line = symbol.line - 1;
    std::string_view text = document.lines().line(line);
    ByteRange label = name_around(text, 0);
    // Compares addresses, not names: both pointers lead into the same report, so they are equal
    // just when the label at the start of the line is this symbol. For "LOOP: NOP" the colon is
    // then dropped and the range is bytes 0 to 4.
    if (label.end > 0 && symbol_named(document, text.substr(0, label.end)) == &symbol) {
        while (label.end > 0 && text[label.end - 1] == ':') --label.end;
        return lsp::byte_range(document.lines(), line, 0, label.end);
    }
    return lsp::line_range(document.lines(), line);
}

namespace {

std::string hex_word(uint16_t value) {
    std::array<char, 8> text{};
    // Four digits with leading zeros, so 26 becomes 001A. A 16-bit value never needs more, and the
    // zero byte fits as well.
    std::snprintf(text.data(), text.size(), "%04X", value);
    return text.data();
}

std::string symbol_hover_text(const ravlin::SymbolReport& symbol) {
    std::string text =
        symbol.name + " = " + hex_word(symbol.value) + "H (" + std::to_string(symbol.value) + ")";
    if (symbol.line != 0) text += ", defined on line " + std::to_string(symbol.line);
    return text;
}

// The mnemonic or directive of a line's statement, after its label field;
// nullptr for none.
const OpcodeEntry* opcode_of_line(std::string_view line) {
    ByteRange label = name_around(line, 0);
    size_t at = label.end;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    ByteRange word = name_around(line, at);
    // The word has to begin just where the blanks end. In "START;note" the search position is the
    // end of the label, and a range that reaches back over START must not pass for a mnemonic.
    if (word.begin != at || word.end == at) return nullptr;
    std::string mnemonic(line.substr(word.begin, word.end - word.begin));
    // Upper case whatever case_sensitive_ says, since that setting is for symbols and mnemonics
    // are taken in any case.
    for (char& c : mnemonic) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return lookup_opcode(mnemonic);
}

// An instruction's T-states, as its hover shows them: one figure, or the
// taken and the not-taken one (a block instruction's repeat and last round).
std::string t_states_text(std::span<const uint8_t> bytes) {
    // Bytes without a known timing add nothing to the hover.
    std::optional<ravlin::lsp::TStates> timing = ravlin::lsp::t_states(bytes);
    if (!timing) return "";
    std::string text = ", " + std::to_string(timing->first) + " T-states";
    if (timing->has_two_timings()) {
        // Of the instructions with two timings, the repeating block ones start with ED. LDIR (ED
        // B0) reads "21 T-states, 16 for the last round", while JR NZ reads "12 T-states, 7 if not
        // taken".
        bool block = bytes.size() >= 2 && bytes[0] == 0xED;
        text += ", " + std::to_string(timing->other) +
                (block ? " for the last round" : " if not taken");
    }
    return text;
}

// The line's address and bytes, and for an instruction its T-states.
std::string statement_hover_text(const ravlin::StatementReport& statement,
                                 std::span<const uint8_t> bytes, bool instruction) {
    // LD A,12H at address 8000H reads "8000: 3E 12, 7 T-states".
    std::string text = hex_word(statement.address) + ":";
    for (uint8_t byte : bytes) {
        std::array<char, 4> digits{};
        std::snprintf(digits.data(), digits.size(), "%02X", byte);
        text += ' ';
        text += digits.data();
    }
    if (instruction) text += t_states_text(bytes);
    return text;
}

json plain_hover(const std::string& text) {
    // Plain text keeps an editor from reading characters in a symbol's name as Markdown.
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
}

}  // namespace

json Server::hover(const json& params) {
    std::optional<Cursor> cursor = cursor_of(params);
    if (!cursor) return nullptr;
    ByteRange word;
    // A symbol under the cursor comes first. Anywhere else on the line, the hover is about the
    // line's statement.
    if (const ravlin::SymbolReport* symbol = symbol_at(*cursor, word)) {
        json answer = plain_hover(symbol_hover_text(*symbol));
        answer["range"] =
            lsp::byte_range(cursor->document->lines(), cursor->line, word.begin, word.end);
        return answer;
    }
    // The cursor counts lines from 0 and find_statement from 1. A statement that stores no bytes,
    // such as a lone label, gets no hover.
    const ravlin::StatementReport* statement = cursor->document->find_statement(cursor->line + 1);
    if (statement == nullptr || statement->byte_count == 0) return nullptr;
    const OpcodeEntry* opcode = opcode_of_line(cursor->document->lines().line(cursor->line));
    // A directive such as DB stores bytes too, but they are data and have no T-states.
    bool instruction = opcode != nullptr && (opcode->class_word & CLASS_DIRECTIVE) == 0;
    return plain_hover(statement_hover_text(
        *statement, cursor->document->report().bytes(*statement), instruction));
}

json Server::definition(const json& params) {
    std::optional<Cursor> cursor = cursor_of(params);
    if (!cursor) return nullptr;
    ByteRange word;
    const ravlin::SymbolReport* symbol = symbol_at(*cursor, word);
    if (symbol == nullptr || symbol->line == 0) return nullptr;
    return lsp::location(cursor->uri, definition_range(*cursor->document, *symbol));
}

json Server::references(const json& params) {
    std::optional<Cursor> cursor = cursor_of(params);
    if (!cursor) return json::array();
    ByteRange word;
    const ravlin::SymbolReport* symbol = symbol_at(*cursor, word);
    if (symbol == nullptr) return json::array();
    json found = json::array();
    // The check with contains must come first: on a constant JSON object, operator[] with a
    // missing key is undefined behaviour.
    bool declaration =
        params.contains("context") && params["context"].value("includeDeclaration", false);
    // The definition, when asked for, goes ahead of the uses, which follow in the order of the
    // report.
    if (declaration && symbol->line != 0)
        found.push_back(lsp::location(cursor->uri, definition_range(*cursor->document, *symbol)));
    const TextLines& lines = cursor->document->lines();
    for (const ravlin::SourceSpan& span : symbol->references)
        found.push_back(lsp::location(cursor->uri,
                                      lsp::byte_range(lines, span.line - 1, span.begin, span.end)));
    return found;
}

namespace {

std::string_view table_name(const char (&name)[6]) {
    // A name that fills all six characters has no zero byte after it, so the search for one must
    // stop at the end of the array.
    return std::string_view(name, strnlen(name, sizeof name));
}

// What a label names, told by the statement of its line: an EQU a constant,
// data a variable, anything else code.
int symbol_kind_of_line(std::string_view line) {
    const OpcodeEntry* entry = opcode_of_line(line);
    // A label alone on its line counts as code, as does one before an instruction.
    if (entry == nullptr || (entry->class_word & CLASS_DIRECTIVE) == 0) return lsp::SYMBOL_FUNCTION;
    // For a directive, opcode_word tells which directive it is. Those that neither define a
    // constant nor lay out data fall to the default and count as code.
    switch (entry->opcode_word) {
        case DIRECTIVE_EQU: return lsp::SYMBOL_CONSTANT;
        case DIRECTIVE_BYTES:
        case DIRECTIVE_STORAGE:
        case DIRECTIVE_WORDS:
        case DIRECTIVE_REVERSED_WORDS:
        case DIRECTIVE_STRING:
        case DIRECTIVE_STRING_HIGH_BIT:
        case DIRECTIVE_STRING_ZERO: return lsp::SYMBOL_VARIABLE;
        default: return lsp::SYMBOL_FUNCTION;
    }
}

json completion_item(std::string_view label, int kind, std::string detail) {
    return {{"label", std::string(label)}, {"kind", kind}, {"detail", std::move(detail)}};
}

}  // namespace

json Server::document_symbols(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    Document* document = assembled_document(uri);
    json symbols = json::array();
    if (document == nullptr) return symbols;
    const TextLines& lines = document->lines();
    for (const ravlin::SymbolReport& symbol : document->report().symbols) {
        // Symbols without a line in this text have nothing to show in an outline. The check also
        // keeps the line - 1 below within the text.
        if (symbol.line == 0 || symbol.line > lines.count()) continue;
        // The protocol wants selectionRange inside range. It is, since definition_range gives
        // either the start of the line or the whole of it.
        symbols.push_back({{"name", symbol.name},
                           {"detail", hex_word(symbol.value) + "H"},
                           {"kind", symbol_kind_of_line(lines.line(symbol.line - 1))},
                           {"range", lsp::line_range(lines, symbol.line - 1)},
                           {"selectionRange", definition_range(*document, symbol)}});
    }
    return symbols;
}

// Offers the same list wherever the cursor stands and leaves it to the editor to narrow it to what
// is typed. For a document that is not open just its symbols are missing: mnemonics, directives,
// registers and conditions come from the assembler's own tables.
json Server::completion(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    json items = json::array();
    if (Document* document = assembled_document(uri)) {
        for (const ravlin::SymbolReport& symbol : document->report().symbols)
            items.push_back(completion_item(symbol.name, lsp::COMPLETION_VARIABLE,
                                            hex_word(symbol.value) + "H"));
    }
    for (const OpcodeEntry& entry : opcode_table) {
        bool directive = (entry.class_word & CLASS_DIRECTIVE) != 0;
        items.push_back(completion_item(table_name(entry.name), lsp::COMPLETION_KEYWORD,
                                        directive ? "directive" : "instruction"));
    }
    // Registers and conditions share one table. The codes from COND_NZ to COND_M are taken for
    // conditions, so a register given a code between them would be labelled wrongly.
    for (const RegisterEntry& entry : register_table)
        items.push_back(completion_item(
            table_name(entry.name), lsp::COMPLETION_KEYWORD,
            entry.register_code >= COND_NZ && entry.register_code <= COND_M ? "condition"
                                                                            : "register"));
    // The list is marked complete, so the editor can filter it as typing goes on without asking
    // again.
    return {{"isIncomplete", false}, {"items", items}};
}
