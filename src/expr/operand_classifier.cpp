#include "expr/operand_classifier.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "expr/evaluator.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"

namespace {

bool is_operator(const Token& token, uint16_t code) {
    return token_kind(token) == TOKEN_OPERATOR && token.value == code;
}

// The class of a register named inside parentheses; the token after the register
// has been read and is current.
uint16_t classify_bracketed_register(AssemblyState& state, uint16_t reg, uint16_t& value) {
    switch (reg) {
        case REG_C: return OPERAND_IND_C;
        case REG_BC: return OPERAND_IND_BC;
        case REG_DE: return OPERAND_IND_DE;
        case REG_SP: return OPERAND_IND_SP;
        case REG_HL: return OPERAND_IND_HL;
        case REG_IX:
        case REG_IY: {
            const Token& after = state.scanner.current_token;
            if (is_operator(after, '+') || is_operator(after, '-')) {
                // The sign becomes the prefix of the displacement's first operand,
                // and the closing parenthesis ends the level. A number alone
                // between them, the usual displacement, needs no evaluation.
                bool minus = after.value == '-';
                uint16_t number = 0;
                if (read_decimal_then_close(state, number)) {
                    value = minus ? static_cast<uint16_t>(0 - number) : number;
                } else {
                    unget_token(state);
                    value = evaluate(state, LIMIT_PAREN);
                }
                if (value >= 0x0080 && value <= 0xFF7F)
                    expression_error(state, ERR_ARGUMENT_FORMAT);
            }
            return reg == REG_IX ? OPERAND_INDEX_IX : OPERAND_INDEX_IY;
        }
        default: expression_error(state, ERR_INVALID_REGISTER); return reg;
    }
}

// After "(": a register form, a memory operand, or an expression that merely
// begins with a parenthesis.
uint16_t classify_parenthesised(AssemblyState& state, uint16_t& value) {
    const Token& token = next_token(state);
    if (token_kind(token) == TOKEN_REGISTER) {
        uint16_t reg = token.value;
        next_token(state);
        uint16_t operand_class = classify_bracketed_register(state, reg, value);
        if (!is_operator(state.scanner.current_token, ')'))
            expression_error(state, ERR_EXPRESSION_SYNTAX);
        return operand_class;
    }
    unget_token(state);
    uint16_t inside = evaluate(state, LIMIT_PAREN);
    // "(" expression ")" is a memory operand only when nothing follows it: in
    // (2)+1 the parenthesis merely began an expression.
    unsigned ch = peek_after_blanks(state);
    if (ch == ',' || ch == '\n') {
        value = inside;
        return OPERAND_MEMORY;
    }
    push_back_value(state, inside);
    value = evaluate(state, LIMIT_TOP);
    unget_token(state);
    return OPERAND_IMMEDIATE;
}

}  // namespace

uint16_t classify_operand(AssemblyState& state) {
    start_expression_errors(state);
    uint16_t operand_class = OPERAND_IMMEDIATE;
    uint16_t value = 0;
    const Token& token = next_token(state);
    switch (token_kind(token)) {
        case TOKEN_END:
            unget_token(state);
            operand_class = OPERAND_NONE;
            break;
        case TOKEN_COMMA:
            expression_error(state, ERR_EXPRESSION_SYNTAX);
            operand_class = OPERAND_NONE;
            break;
        case TOKEN_REGISTER: operand_class = token.value; break;
        default:
            if (is_operator(token, '(')) {
                operand_class = classify_parenthesised(state, value);
                break;
            }
            unget_token(state);
            value = evaluate_whole(state);
            unget_token(state);
            break;
    }
    state.expression.operand_value = state.errors.expression_invalid ? 0 : value;
    state.expression.operand_class = operand_class;
    return operand_class;
}
