/*
 * Holds the single SpellState, created at first use.
 */
#include "spelling/spellstate.h"

namespace {
SpellState& state()
{
    static SpellState s;
    return s;
}
} // namespace

SpellState& Spell() { return state(); }

void ResetSpellState() { state() = SpellState(); }
