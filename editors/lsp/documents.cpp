#include "documents.h"

#include <new>
#include <string>
#include <utility>

Document::Document(std::string text, int64_t version)
    : text_(std::move(text)),
      version_(version),
      lines_(text_),
      changed_at_(std::chrono::steady_clock::now()) {}

void Document::replace_text(std::string text, int64_t version) {
    text_ = std::move(text);
    version_ = version;
    lines_ = TextLines(text_);
    assembled_ = false;
    changed_at_ = std::chrono::steady_clock::now();
}

void Document::assemble(bool case_sensitive) {
    ravlin::Options options;
    options.case_sensitive = case_sensitive;
    options.quiet = true;
    options.report = true;
    ravlin::Assembly assembly = ravlin::assemble(text_, options);
    // A symbol table that could not grow for want of memory overflows as a full
    // one does: only a second assembly that overflows as well tells a full one.
    auto fatal_with = [&](const char* message) {
        return assembly.status == 255 && assembly.messages.find(message) != std::string::npos;
    };
    if (fatal_with("Symbol table overflow")) assembly = ravlin::assemble(text_, options);
    // An assembly that ran out of memory says so and reports nothing: it is
    // not taken for the document's, which stays to be assembled again.
    if (fatal_with("Out of memory")) throw std::bad_alloc();
    // The index holds views of the old report's names: it goes first.
    symbol_index_.clear();
    report_ = std::move(assembly.report);
    for (size_t at = 0; at < report_.symbols.size(); ++at)
        symbol_index_.emplace(report_.symbols[at].name, at);
    assembled_ = true;
}

const ravlin::SymbolReport* Document::find_symbol(std::string_view name) const {
    auto found = symbol_index_.find(name);
    return found == symbol_index_.end() ? nullptr : &report_.symbols[found->second];
}

const ravlin::StatementReport* Document::find_statement(uint32_t line) const {
    // Pass 2 reports every line in order, the first as line 1.
    const auto& statements = report_.statements;
    if (line == 0 || line > statements.size()) return nullptr;
    const ravlin::StatementReport& statement = statements[line - 1];
    return statement.line == line ? &statement : nullptr;
}

void Documents::open(const std::string& uri, std::string text, int64_t version) {
    open_.insert_or_assign(uri, std::make_unique<Document>(std::move(text), version));
}

bool Documents::change(const std::string& uri, std::string text, int64_t version) {
    auto found = open_.find(uri);
    if (found == open_.end()) return false;
    found->second->replace_text(std::move(text), version);
    return true;
}

void Documents::close(const std::string& uri) { open_.erase(uri); }

Document* Documents::find(const std::string& uri) {
    auto found = open_.find(uri);
    return found == open_.end() ? nullptr : found->second.get();
}
