/*
 * Builds the JSON values that the server sends, from whole messages down to ranges. Source
 * positions come in as bytes of a line and leave as UTF-16 columns, which byte_range and
 * line_range work out from the document's lines.
 */
#include "protocol.h"

using nlohmann::json;

namespace rpc {

json response(const json& id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json error_response(const json& id, int code, std::string_view message) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", {{"code", code}, {"message", std::string(message)}}}};
}

json notification(std::string_view method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", std::move(params)}};
}

std::string serialized(const json& message) {
    // An indent of -1 puts the whole message on one line.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace rpc

namespace lsp {

json position(uint32_t line, uint32_t character) {
    return {{"line", line}, {"character", character}};
}

json range(uint32_t line, uint32_t begin, uint32_t end) {
    return {{"start", position(line, begin)}, {"end", position(line, end)}};
}

json byte_range(const TextLines& lines, uint32_t line, size_t begin, size_t end) {
    std::string_view text = lines.line(line);
    // Both ends are cut to the line: bytes 9 to 12 of a 5-byte line become the empty range at 5.
    // The begin is cut first, because clamp needs its lower bound to be no greater than its upper
    // one.
    begin = std::min(begin, text.size());
    end = std::clamp(end, begin, text.size());
    uint32_t start_column = utf16_length(text.substr(0, begin));
    return range(line, start_column, start_column + utf16_length(text.substr(begin, end - begin)));
}

json line_range(const TextLines& lines, uint32_t line) {
    return range(line, 0, utf16_length(lines.line(line)));
}

json location(const std::string& uri, json range) {
    return {{"uri", uri}, {"range", std::move(range)}};
}

}  // namespace lsp
