// The documents an editor has open: each one's text and the report of its
// last assembly, assembled again only when its text has changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ravlin.h"
#include "text_positions.h"

class Document {
public:
    Document(std::string text, int64_t version);
    // Its lines and its symbol index are views of its own strings: it stays put.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int64_t version() const { return version_; }
    const TextLines& lines() const { return lines_; }
    const std::string& text() const { return text_; }
    void replace_text(std::string text, int64_t version);

    // The report matches the text only once assembled since the last change.
    bool assembled() const { return assembled_; }
    // Throws std::bad_alloc when memory runs out; it is then still to be assembled.
    void assemble(bool case_sensitive);
    const ravlin::Report& report() const { return report_; }
    std::chrono::steady_clock::time_point changed_at() const { return changed_at_; }

    // The symbol of that name as the table holds it, or nullptr.
    const ravlin::SymbolReport* find_symbol(std::string_view name) const;
    // The statement of a 1-based line, or nullptr.
    const ravlin::StatementReport* find_statement(uint32_t line) const;

private:
    std::string text_;
    int64_t version_;
    TextLines lines_;
    bool assembled_ = false;
    ravlin::Report report_;
    std::unordered_map<std::string_view, size_t> symbol_index_;
    std::chrono::steady_clock::time_point changed_at_;
};

class Documents {
public:
    void open(const std::string& uri, std::string text, int64_t version);
    // False for a document that is not open.
    bool change(const std::string& uri, std::string text, int64_t version);
    void close(const std::string& uri);
    Document* find(const std::string& uri);
    const std::map<std::string, std::unique_ptr<Document>>& all() const { return open_; }

private:
    std::map<std::string, std::unique_ptr<Document>> open_;
};
