#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Bound kinds of a stored score.
enum : std::uint8_t
{
  hfExact = 1,
  hfUpperBound = 2,
  hfLowerBound = 3
};

// One slot as the rest of the engine sees it (24 bytes). In the table a slot is three 64-bit words read
// and written through std::atomic_ref, the key word last on store and re-read on probe.
struct TEntry
{
  std::int32_t Value = 0;
  std::uint16_t Move = 0;
  std::uint8_t Depth = 0;
  std::uint8_t Flags = 0;
  std::uint8_t Age = 0;
  std::uint8_t Generation = 0;
  std::uint8_t Padding[6] = {};
  std::uint64_t Key = 0;
};
static_assert(sizeof(TEntry) == 24);

using TOnGetFEN = std::function<void(std::string&)>;

// The one transposition table, shared by every search thread without locks.
class THashTable
{
public:
  explicit THashTable(std::uint64_t AMegabytes);
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  std::uint64_t Count() const { return fSize; }
  // Megabytes really in use, rounded down.
  std::uint64_t Size() const;
  // Resizes and clears; a request too small for one bucket still gets one bucket. False, with the old
  // table kept whole, when the memory cannot be had.
  bool SetSize(std::uint64_t AMegabytes);
  std::uint8_t Buckets() const { return fBuckets; }
  void SetBuckets(std::uint8_t ABuckets);
  // Permille of the slots written in the current search, at most 1000.
  int Utilization() const;
  std::uint8_t Age() const { return fAge; }

  void Clear();
  void NewSearch();

  bool Probe(std::uint64_t APositionKey, std::uint8_t APly, std::int32_t& AScore, std::uint16_t& ABestMove,
             std::uint8_t& ADepth, std::uint8_t& AFlags) const;
  void Store(std::uint64_t APositionKey, std::uint8_t APly, std::int32_t AScore, std::uint16_t ABestMove,
             std::uint8_t ADepth, std::uint8_t AFlags);
  void Prefetch(std::uint64_t AHashValue) const;
  bool VerifyEntry(std::uint64_t APositionKey) const;

  TOnGetFEN OnGetFEN;

private:
  std::unique_ptr<TEntry[]> fTable;
  std::uint64_t fMask = 0;
  std::uint64_t fSize = 0;
  std::uint8_t fAge = 1;
  // Changed by every search thread's stores: atomic increments only.
  std::atomic<std::int64_t> fUsed{0};
  std::uint8_t fBuckets = 2;
};
