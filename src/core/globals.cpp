/*
 * Holds the one ProgramState, built on first use; a reset assigns over it, so references stay
 * valid.
 */
#include "core/globals.h"

namespace {
ProgramState& instance()
{
    static ProgramState state;
    return state;
}
} // namespace

ProgramState& Prog() { return instance(); }
void ResetProgramState() { instance() = ProgramState{}; }
