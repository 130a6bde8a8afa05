#pragma once
// The VB run-time's one pseudo-random generator, reproduced bit for bit: a 24-bit linear
// congruential generator
//     x = (x * 0x43FD43FD + 0xC39EC3) mod 2^24,   Rnd = x / 2^24
// with VB's two ways of seeding it:
//   - Rnd(negative n) reseeds from the single-precision bit pattern b of n,
//     x = (b + (b >> 24)) mod 2^24, and then draws (so Rnd(-1) is always 0.224007...);
//   - Randomize n mixes the upper 32 bits h of the double n into the middle 16 bits of the
//     state: x = (x & 0xFF) | (((h & 0xFFFF) ^ (h >> 16)) << 8).
// Rnd(0) repeats the last value; any positive argument (or none) draws the next one.
// The state is program-wide and starts at 0x50000, as VB's does.
#include <cstdint>

namespace vb {
float Rnd(float number = 1.0f);
void Randomize(double number);
// The generator's 24-bit state (tests, and code that must leave it as it found it).
std::uint32_t RndState();
void SetRndState(std::uint32_t state);
} // namespace vb
