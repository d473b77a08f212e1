// Codes every subsystem shares: reader states, token kinds and kind words, error
// codes and the fatal exit status.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The kind word of an operator: its flags, its precedence in bits 8-11 (a lower
// number binds tighter) and the kind TOKEN_OPERATOR.
constexpr uint16_t operator_kind(uint16_t precedence, uint16_t flags) {
    return static_cast<uint16_t>(flags | (precedence << 8) | TOKEN_OPERATOR);
}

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

// Exit status of a run that ended on a fatal condition.
inline constexpr int FATAL_STATUS = 255;
