// The language server: reads the editor's messages, keeps its documents
// assembled, and answers with what the assembler's report says of them.
#pragma once

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "documents.h"
#include "message_framing.h"

// A document is assembled again this long after its last change, so that
// typing is not slowed by an assembly per keystroke.
inline constexpr std::chrono::milliseconds REASSEMBLY_PAUSE{100};

// An editor that shows a few thousand errors of a document shows enough: a
// document of hundreds of thousands of bad lines must not make a message of
// hundreds of megabytes.
inline constexpr size_t MAX_DIAGNOSTICS = 10000;

class Server {
public:
    Server(int input_fd, int output_fd, std::FILE* log);
    // Serves until the exit notification or the end of the input: the exit
    // status, 0 only for an exit after a shutdown request.
    int run();

private:
    enum class Stage { waiting_for_initialize, running, shut_down };
    // Where a request's position points, in a document that has that line.
    struct Cursor {
        std::string uri;
        Document* document = nullptr;
        uint32_t line = 0;  // 0-based
        size_t byte = 0;    // in the line
    };
    using Handler = nlohmann::json (Server::*)(const nlohmann::json& params);

    void handle_body(const std::string& body);
    void handle_message(const nlohmann::json& message);
    void handle_request(const nlohmann::json& id, const std::string& method,
                        const nlohmann::json& params);
    void handle_notification(const std::string& method, const nlohmann::json& params);
    void send(const nlohmann::json& message);
    void log(std::string_view text);

    nlohmann::json initialize(const nlohmann::json& params);
    nlohmann::json shutdown(const nlohmann::json& params);
    nlohmann::json hover(const nlohmann::json& params);
    nlohmann::json definition(const nlohmann::json& params);
    nlohmann::json references(const nlohmann::json& params);
    nlohmann::json document_symbols(const nlohmann::json& params);
    nlohmann::json completion(const nlohmann::json& params);

    void did_open(const nlohmann::json& params);
    void did_change(const nlohmann::json& params);
    void did_close(const nlohmann::json& params);

    std::optional<std::chrono::milliseconds> time_to_next_assembly() const;
    void assemble_paused_documents();
    Document* assembled_document(const std::string& uri);
    void assemble_and_publish(const std::string& uri, Document& document);
    void publish_diagnostics(const std::string& uri, const Document& document);

    std::optional<Cursor> cursor_of(const nlohmann::json& params);
    std::string folded(std::string_view name) const;
    const ravlin::SymbolReport* symbol_named(const Document& document, std::string_view word) const;
    const ravlin::SymbolReport* symbol_at(const Cursor& cursor, ByteRange& word) const;
    nlohmann::json definition_range(const Document& document,
                                    const ravlin::SymbolReport& symbol) const;

    MessageReader reader_;
    int output_fd_;
    std::FILE* log_;
    Stage stage_ = Stage::waiting_for_initialize;
    bool case_sensitive_ = false;
    bool exit_requested_ = false;
    bool output_lost_ = false;
    Documents documents_;
};
