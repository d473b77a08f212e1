#include "expr/evaluator.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/short_paths.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"

namespace {

uint16_t precedence_field(const Token& token) { return token.kind_word & TOKEN_PRECEDENCE_MASK; }

uint16_t apply_prefix(uint16_t op, uint16_t x) {
    switch (op) {
        case '-': return static_cast<uint16_t>(0 - x);
        case '~': return static_cast<uint16_t>(~x);
        case OP_LOW_BYTE: return x & 0xFF;
        case OP_HIGH_BYTE: return x >> 8;
        case OP_SWAP_BYTES: return static_cast<uint16_t>((x << 8) | (x >> 8));
        default: return x;  // "+" and "("
    }
}

// A shift by more than 15, or a division by zero, is refused and leaves v.
uint16_t refuse(AssemblyState& state, uint16_t v) {
    expression_error(state, ERR_EXPRESSION_SYNTAX);
    return v;
}

uint16_t apply_infix(AssemblyState& state, uint16_t op, uint16_t v, uint16_t r) {
    switch (op) {
        case '*':
            return static_cast<uint16_t>(static_cast<unsigned>(v) * r);  // not int: no overflow
        case '/': return r == 0 ? refuse(state, v) : static_cast<uint16_t>(v / r);
        case '\\': return r == 0 ? refuse(state, v) : static_cast<uint16_t>(v % r);
        case '+': return static_cast<uint16_t>(v + r);
        case '-': return static_cast<uint16_t>(v - r);
        case '<': return v < r;
        case OP_LESS_EQUAL: return v <= r;
        case '>': return v > r;
        case OP_GREATER_EQUAL: return v >= r;
        case '=': return v == r;
        case OP_NOT_EQUAL: return v != r;
        case OP_SHIFT_LEFT: return r > 15 ? refuse(state, v) : static_cast<uint16_t>(v << r);
        case OP_SHIFT_RIGHT: return r > 15 ? refuse(state, v) : static_cast<uint16_t>(v >> r);
        case '&': return v & r;
        case '^': return v ^ r;
        case '|': return v | r;
        default: return v;
    }
}

// Refuses an expression nested too deeply: the rest of the line is consumed, so
// every enclosing level then meets the end of the line and returns at once.
uint16_t refuse_nesting(AssemblyState& state) {
    expression_error(state, ERR_EXPRESSION_SYNTAX);
    while (token_kind(next_token(state)) != TOKEN_END) {
    }
    return 0;
}

struct DepthGuard {
    explicit DepthGuard(AssemblyState& state) : state(state) {
        ++state.expression.expression_depth;
    }
    ~DepthGuard() { --state.expression.expression_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    AssemblyState& state;
};

// Returns false when the level must end at once (a comma or the end of the line
// where an operand should be).
bool read_operand(AssemblyState& state, uint16_t limit, uint16_t& v) {
    for (;;) {
        const Token& token = next_token(state);
        switch (token_kind(token)) {
            case TOKEN_VALUE:
            case TOKEN_STRING: v = token.value; return true;
            case TOKEN_COMMA:
                if (limit != LIMIT_TOP) unget_token(state);
                expression_error(state, ERR_EXPRESSION_SYNTAX);
                return false;
            case TOKEN_END: expression_error(state, ERR_EXPRESSION_SYNTAX); return false;
            case TOKEN_OPERATOR:
                if (token.value == '*' && (token.kind_word & TOKEN_PREFIX) != 0) {
                    v = state.driver.location_counter;
                    return true;
                }
                if ((token.kind_word & TOKEN_PREFIX) != 0) {
                    uint16_t op = token.value;
                    uint16_t operand_limit = (op == '+' || op == '-') ? 0 : precedence_field(token);
                    v = apply_prefix(op, evaluate(state, operand_limit));
                    return true;
                }
                [[fallthrough]];
            default:  // an infix-only operator, a register or a stray character
                expression_error(state, ERR_EXPRESSION_SYNTAX);
                break;
        }
    }
}

}  // namespace

uint16_t evaluate(AssemblyState& state, uint16_t limit) {
    if (state.expression.expression_depth >= MAX_EXPRESSION_DEPTH) return refuse_nesting(state);
    DepthGuard guard(state);

    uint16_t v = 0;
    if (!read_operand(state, limit, v)) return v;
    for (;;) {
        const Token& token = next_token(state);
        switch (token_kind(token)) {
            case TOKEN_END:
                if (limit == LIMIT_PAREN) expression_error(state, ERR_EXPRESSION_SYNTAX);
                return v;
            case TOKEN_COMMA:
                if (limit != LIMIT_TOP) unget_token(state);
                if (limit == LIMIT_PAREN) expression_error(state, ERR_EXPRESSION_SYNTAX);
                return v;
            case TOKEN_OPERATOR:
                if ((token.kind_word & TOKEN_INFIX) != 0) {
                    uint16_t p = precedence_field(token);
                    if (p >= limit) {
                        unget_token(state);
                        return v;
                    }
                    if (token.value == ')') {
                        if (limit == LIMIT_PAREN) return v;
                        expression_error(state, ERR_EXPRESSION_SYNTAX);
                        break;
                    }
                    uint16_t op = token.value;
                    uint16_t r = evaluate(state, p);
                    v = apply_infix(state, op, v, r);
                    break;
                }
                [[fallthrough]];
            default:  // two operands in a row, or a stray character
                expression_error(state, ERR_EXPRESSION_SYNTAX);
                break;
        }
    }
}

uint16_t evaluate_whole(AssemblyState& state) {
    // The most common expression, one value that the line's end or a comma
    // follows, is taken as evaluate takes it, without the machinery: the value,
    // then the end or the comma read as the token it ends on.
    if (!SHORT_PATHS) return evaluate(state, LIMIT_TOP);
    const Token& first = next_token(state);
    if (token_kind(first) == TOKEN_VALUE || token_kind(first) == TOKEN_STRING) {
        unsigned ch = peek_plain_after_blanks(state);
        if (ch == '\n' || ch == ',') {
            uint16_t value = first.value;
            next_token(state);
            return value;
        }
    }
    unget_token(state);
    return evaluate(state, LIMIT_TOP);
}

uint16_t evaluate_expression(AssemblyState& state) {
    start_expression_errors(state);
    uint16_t v = evaluate_whole(state);
    return state.errors.expression_invalid ? 0 : v;
}
