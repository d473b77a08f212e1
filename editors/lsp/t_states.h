// T-states of one Z80 instruction, found from its bytes: what a language server
// shows when the cursor rests on an instruction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ravlin::lsp {

// An instruction's T-states.  `other` is 0 for an instruction that always takes
// `first`.  Otherwise the instruction has two timings: `first` when its condition
// holds (the jump, call or return is taken, DJNZ loops) or a block instruction
// repeats (BC, or B, not yet down to 0), and `other` when it falls through or the
// repeat ends.
struct TStates {
    std::uint8_t first = 0;
    std::uint8_t other = 0;

    constexpr bool has_two_timings() const { return other != 0; }
    friend constexpr bool operator==(TStates, TStates) = default;
};

// The T-states of the instruction whose bytes begin `bytes`, as the assembler
// emits them: op; CB op; ED op; DD op or FD op; DD CB d op or FD CB d op.  Only
// the bytes that select the instruction are looked at, so operands may follow or
// not.  Nothing for bytes that are no documented instruction, or too few to tell.
std::optional<TStates> t_states(std::span<const std::uint8_t> bytes);

}  // namespace ravlin::lsp
