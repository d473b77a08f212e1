// The one record of shared assembler state. Every operation of the assembler
// takes it by reference; nothing else is mutable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_file.h"
#include "symbols/symbol_table.h"
#include "z80/tables.h"

// Reader states of the source line reader.
inline constexpr uint16_t READING_LINE = 0;
inline constexpr uint16_t LINE_ENDED = 1;
inline constexpr uint16_t END_OF_SOURCE = 2;

// Token kinds (low four bits of a token's kind word) and operator flags.
inline constexpr uint16_t TOKEN_END = 0;
inline constexpr uint16_t TOKEN_COMMA = 1;
inline constexpr uint16_t TOKEN_OPERATOR = 2;
inline constexpr uint16_t TOKEN_STRING = 3;
inline constexpr uint16_t TOKEN_VALUE = 4;
inline constexpr uint16_t TOKEN_REGISTER = 5;
inline constexpr uint16_t TOKEN_KIND_MASK = 0x000F;
inline constexpr uint16_t TOKEN_PRECEDENCE_MASK = 0x0F00;
inline constexpr uint16_t TOKEN_PREFIX = 0x4000;
inline constexpr uint16_t TOKEN_INFIX = 0x8000;

struct Token {
    uint16_t kind_word = TOKEN_END;
    uint16_t value = 0;
};

inline uint16_t token_kind(const Token& token) { return token.kind_word & TOKEN_KIND_MASK; }

// Error codes recorded against a source line.
inline constexpr uint8_t ERR_UNKNOWN_INSTRUCTION = 1;
inline constexpr uint8_t ERR_OUT_OF_RANGE = 2;
inline constexpr uint8_t ERR_DUPLICATE_SYMBOL = 3;
inline constexpr uint8_t ERR_INVALID_REGISTER = 4;
inline constexpr uint8_t ERR_UNDEFINED_SYMBOL = 5;
inline constexpr uint8_t ERR_EXPRESSION_SYNTAX = 6;
inline constexpr uint8_t ERR_ARGUMENT_FORMAT = 7;
inline constexpr uint8_t ERR_STRING_DELIMITER = 8;
inline constexpr uint8_t ERR_LABEL_USE = 9;
inline constexpr uint8_t ERR_PHASE = 10;

// Slots of code_buffer that are always there: more than any instruction needs.
inline constexpr size_t MIN_CODE_SLOTS = 16;

// Exit status of a run that ended on a fatal condition.
inline constexpr int FATAL_STATUS = 255;

struct AssemblyState {
    // Options.
    uint8_t case_sensitive = 0;
    uint8_t full_listing = 0;
    uint8_t intel_hex = 0;
    uint8_t quiet = 0;
    uint8_t symbol_listing = 0;
    int16_t page_length = 59;
    uint16_t page_width = 80;

    // Files. The source is held in memory whole; "rewinding" resets the read position.
    std::string source_path;
    std::string source_data;
    size_t source_position = 0;
    OutputFile listing_file;
    OutputFile object_file;
    OutputFile error_file;  // standard error

    // Passes and statements.
    int16_t pass_number = 0;
    uint16_t location_counter = 0;
    bool end_of_pass = false;
    bool line_listable = true;
    uint8_t line_error = 0;
    uint16_t error_count = 0;
    uint16_t listing_address = 0;
    std::string_view label_text;  // a slice of the source, or of label_storage
    std::string label_storage;
    const OpcodeEntry* current_opcode = nullptr;
    bool forward_reference = false;
    std::vector<uint8_t> code_buffer = std::vector<uint8_t>(MIN_CODE_SLOTS, 0);
    size_t code_length = 0;  // a directive may produce any number of bytes

    // Fatal condition met deep inside a pass (symbol table overflow, a failed write).
    // The driver ends the run with FATAL_STATUS once the current statement returns.
    bool fatal = false;

    // Source line reader. The current line is the slice of source_data from
    // line_start; the bytes of it read so far end at source_position.
    uint16_t line_state = READING_LINE;
    uint16_t pushed_char = 0;
    size_t read_limit = 0;  // the end of the source while a line is read, else 0
    size_t line_start = 0;
    size_t line_length = 0;  // bytes of the ended line before its line end
    uint16_t line_number = 0;
    bool inside_quotes = false;

    // Token scanner.
    Token current_token;
    bool token_pushed_back = false;
    std::string_view token_text;  // a slice of the source, or of token_storage
    std::string token_storage;

    // Expressions and operands.
    bool expression_invalid = false;
    unsigned expression_depth = 0;
    uint16_t operand_class = 0;
    uint16_t operand_value = 0;

    // Symbol table.
    SymbolTable symbols;

    // Directives.
    std::string title_text;

    // Listing page and symbol-table layout.
    bool new_page_pending = true;
    uint16_t lines_left = 59;
    uint16_t page_number = 0;
    uint16_t symbol_column = 0;

    // Pending object record.
    uint8_t record_data[32] = {};
    uint16_t record_count = 0;
    uint16_t record_address = 0;
};

// The raw text of the current source line, without its line end.
std::string_view line_text(const AssemblyState& state);
