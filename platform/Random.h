#pragma once

#include <cstdint>

namespace platform {

// One process-wide generator (xoshiro256**). The book draws from it on the protocol thread; a
// mutex makes it safe from any thread all the same. Until seeded it runs from a fixed seed.
void SeedRandom(std::uint64_t seed);
// Seeds from the clocks; called once at start-up.
void SeedRandomFromClock();
// Uniform in [0, 1), 53 random bits.
double RandomUniform();
// Uniform integer in [0, bound), without modulo bias; 0 when bound is 0.
std::uint64_t RandomBelow(std::uint64_t bound);

} // namespace platform
