/*
 * Produces pseudo-random numbers from one shared generator state guarded by gLock. Seeding expands
 * a 64-bit value into the four state words and each draw advances them, so equal seeds and the
 * same order of calls give equal results. The lock is not recursive, so code that holds it must
 * not call SeedRandom or a drawing function.
 */
#include "platform/Random.h"

#include <array>
#include <chrono>
#include <mutex>

namespace platform {

namespace {

std::uint64_t SplitMix64(std::uint64_t& state)
{
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t RotateLeft(std::uint64_t x, int k)
{
  return (x << k) | (x >> (64 - k));
}

class TXoshiro256
{
public:
  explicit TXoshiro256(std::uint64_t seed) { Seed(seed); }

  // SplitMix64 spreads any seed, 0 included, over the state, which is then never all zero.
  void Seed(std::uint64_t seed)
  {
    // SplitMix64 advances seed through its reference, so each word comes from a different state.
    for (std::uint64_t& word : fState)
      word = SplitMix64(seed);
  }

  std::uint64_t Next()
  {
    const std::uint64_t result = RotateLeft(fState[1] * 5, 7) * 9;
    const std::uint64_t t = fState[1] << 17;
    fState[2] ^= fState[0];
    fState[3] ^= fState[1];
    fState[1] ^= fState[2];
    fState[0] ^= fState[3];
    fState[2] ^= t;
    fState[3] = RotateLeft(fState[3], 45);
    return result;
  }

private:
  std::array<std::uint64_t, 4> fState{};
};

std::mutex gLock;
TXoshiro256 gGenerator{0};

} // namespace

void SeedRandom(std::uint64_t seed)
{
  std::lock_guard<std::mutex> guard(gLock);
  gGenerator.Seed(seed);
}

void SeedRandomFromClock()
{
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
  SeedRandom(static_cast<std::uint64_t>(wall) ^ RotateLeft(static_cast<std::uint64_t>(steady), 32));
}

double RandomUniform()
{
  std::lock_guard<std::mutex> guard(gLock);
  // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never rounds up
  // to 1.
  return static_cast<double>(gGenerator.Next() >> 11) * 0x1.0p-53;
}

std::uint64_t RandomBelow(std::uint64_t bound)
{
  if (bound == 0)
    return 0;
  // Reject the top sliver of the range that would make some values more likely than others.
  const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound) - 1;
  std::lock_guard<std::mutex> guard(gLock);
  for (;;)
  {
    const std::uint64_t x = gGenerator.Next();
    // For bound 10, limit is 2^64 - 7, so 2^64 - 6 values pass, a multiple of 10.
    if (x <= limit)
      return x % bound;
  }
}

} // namespace platform
