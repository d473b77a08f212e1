// JSON-RPC 2.0 messages and the Language Server Protocol's shapes that the
// server builds: its error codes, responses, notifications, positions.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "text_positions.h"

namespace rpc {

inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int INTERNAL_ERROR = -32603;
inline constexpr int SERVER_NOT_INITIALIZED = -32002;

nlohmann::json response(const nlohmann::json& id, nlohmann::json result);
nlohmann::json error_response(const nlohmann::json& id, int code, std::string_view message);
nlohmann::json notification(std::string_view method, nlohmann::json params);

// The message as text. A string that is not UTF-8 (a name the source spelt
// with other bytes) is written with U+FFFD in place of each bad byte, so that
// writing never fails.
std::string serialized(const nlohmann::json& message);

}  // namespace rpc

namespace lsp {

inline constexpr int SEVERITY_ERROR = 1;
inline constexpr int SEVERITY_WARNING = 2;
inline constexpr int TEXT_DOCUMENT_SYNC_FULL = 1;

// SymbolKind and CompletionItemKind values used here.
inline constexpr int SYMBOL_FUNCTION = 12;
inline constexpr int SYMBOL_VARIABLE = 13;
inline constexpr int SYMBOL_CONSTANT = 14;
inline constexpr int COMPLETION_VARIABLE = 6;
inline constexpr int COMPLETION_KEYWORD = 14;

nlohmann::json position(uint32_t line, uint32_t character);
nlohmann::json range(uint32_t line, uint32_t begin, uint32_t end);

// The range of bytes [begin, end) of a 0-based line, in UTF-16 columns.
nlohmann::json byte_range(const TextLines& lines, uint32_t line, size_t begin, size_t end);
// The whole of a 0-based line.
nlohmann::json line_range(const TextLines& lines, uint32_t line);

nlohmann::json location(const std::string& uri, nlohmann::json range);

}  // namespace lsp
