/*
 * Reproduces VB's Rnd and Randomize on one 24-bit state shared by the whole process; from the
 * initial state the first positive draw gives about 0.70555.
 */
#include "access/vbrandom.h"

#include <cstring>

namespace vb {
namespace {
std::uint32_t rndState = 0x50000;

std::uint32_t next(std::uint32_t x) { return (x * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu; }
} // namespace

float Rnd(float number)
{
    if (number != 0.0f) {
        std::uint32_t value = rndState;
        if (number < 0.0f) {
            std::uint32_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            // Rnd(-1) has the bits 0xBF800000; adding the top byte 0xBF gives 0x8000BF, whatever
            // the state was.
            value = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
        rndState = next(value);
    }
    // Exact: a 24-bit integer times 2^-24 fits a float.
    return float(rndState) / 16777216.0f;
}

void Randomize(double number)
{
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    const std::uint32_t high = std::uint32_t(bits >> 32);
    const std::uint32_t mixed = ((high & 0xFFFFu) ^ (high >> 16)) << 8;
    // The old low byte survives, so equal seeds repeat a sequence only if that byte was equal too.
    rndState = (rndState & 0xFF0000FFu) | mixed;
}

std::uint32_t RndState() { return rndState; }
void SetRndState(std::uint32_t state) { rndState = state & 0xFFFFFFu; }
} // namespace vb
