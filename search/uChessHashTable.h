#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/uChessConstants.h"

// Bound kinds of a stored score.
enum : std::uint8_t
{
  hfExact = 1,
  hfUpperBound = 2,
  hfLowerBound = 3
};

// One slot as the rest of the engine sees it (24 bytes). In the table a slot is three 64-bit words read
// and written through std::atomic_ref; the key is held mixed with the data word, see THashTable::TSlot.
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
  friend struct THashTableSlotAccess; // lets a test lay out slot words that no store could leave

  // A slot in storage: word 0 holds Value (bits 0-31), Move (32-47), Depth (48-55) and Flags (56-63),
  // word 1 Age (0-7) and Generation (8-15), word 2 the key XOR word 0. A slot holds the key that words
  // 2 and 0 give back, so a key word and a data word of two stores with different data never pass for
  // an entry (but by a 64-bit coincidence), and no fence has to order the writes: a reader sees one
  // store's pair or misses. Two stores that cross in a slot may leave it holding no entry at all until
  // the next store. Word 1 is the same for every store of a search. An all-zero slot is empty: it holds
  // key 0 with zero fields.
  struct TSlot
  {
    std::uint64_t Word[3];
  };
  static_assert(sizeof(TSlot) == sizeof(TEntry));

  struct TSlotDeleter
  {
    std::size_t Bytes;
    void operator()(TSlot* ASlots) const;
  };

  static std::uint64_t Load(std::uint64_t& AWord) { return std::atomic_ref(AWord).load(std::memory_order_relaxed); }
  static void Put(std::uint64_t& AWord, std::uint64_t AValue)
  {
    std::atomic_ref(AWord).store(AValue, std::memory_order_relaxed);
  }
  TSlot* Bucket(std::uint64_t AKey) const { return fTable.get() + (AKey & fMask); }

  // Written only between searches (with no search thread running); read with plain loads by the
  // search threads, which see them through the job hand-over.
  std::unique_ptr<TSlot[], TSlotDeleter> fTable;
  std::uint64_t fMask = 0;
  std::uint64_t fSize = 0;
  std::uint8_t fAge = 1;
  std::uint8_t fBuckets = 2;
  // Changed by every search thread's stores: atomic increments only. On a line of its own, so an
  // increment never takes away the line with the fields above, which every probe reads.
  alignas(64) std::atomic<std::int64_t> fUsed{0};
};

inline bool THashTable::Probe(std::uint64_t APositionKey, std::uint8_t APly, std::int32_t& AScore,
                              std::uint16_t& ABestMove, std::uint8_t& ADepth, std::uint8_t& AFlags) const
{
  TSlot* s = Bucket(APositionKey);
  for (unsigned i = 0; i < fBuckets; ++i, ++s)
  {
    const std::uint64_t data = Load(s->Word[0]);
    if ((Load(s->Word[2]) ^ data) != APositionKey)
      continue;
    std::int32_t score = static_cast<std::int32_t>(static_cast<std::uint32_t>(data));
    if (score >= MateScore)
      score -= APly;
    else if (score <= -MateScore)
      score += APly;
    AScore = score;
    ABestMove = static_cast<std::uint16_t>(data >> 32);
    ADepth = static_cast<std::uint8_t>(data >> 48);
    AFlags = static_cast<std::uint8_t>(data >> 56);
    return true;
  }
  return false;
}

inline void THashTable::Store(std::uint64_t APositionKey, std::uint8_t APly, std::int32_t AScore,
                              std::uint16_t ABestMove, std::uint8_t ADepth, std::uint8_t AFlags)
{
  if (AScore == 0)
    return;
  TSlot* s = Bucket(APositionKey);
  TSlot* chosen = s;
  std::uint64_t chosenData = 0, chosenAgeWord = 0;
  bool same = false;
  std::int32_t best = -MATE;
  for (unsigned i = 0; i < fBuckets; ++i, ++s)
  {
    const std::uint64_t data = Load(s->Word[0]);
    const std::uint64_t ageWord = Load(s->Word[1]);
    const std::uint64_t key = Load(s->Word[2]) ^ data;
    if (key == APositionKey)
    {
      chosen = s;
      chosenData = data;
      chosenAgeWord = ageWord;
      same = true;
      break;
    }
    std::int32_t score = 32768;
    if (key != 0)
    {
      const std::uint8_t flags = static_cast<std::uint8_t>(data >> 56);
      const std::int32_t depth = static_cast<std::uint8_t>(data >> 48);
      const std::int32_t base = flags == hfExact ? -128 : flags == hfLowerBound ? -32 : 0;
      score = base + (fAge - static_cast<std::uint8_t>(ageWord)) * 1024 - depth * 64;
    }
    // Strictly higher only: the earliest slot wins a tie.
    if (score > best)
    {
      best = score;
      chosen = s;
      chosenData = data;
      chosenAgeWord = ageWord;
    }
  }

  // A mate is held as its distance from this position; 64-bit so that a bound of -MATE deep in the
  // tree saturates instead of wrapping round to a winning score.
  std::int64_t value = AScore;
  if (AScore >= MateScore)
    value = std::min<std::int64_t>(value + APly, MATE);
  else if (AScore <= -MateScore)
    value = std::max<std::int64_t>(value - APly, -MATE);

  const std::uint64_t data = static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) |
                             static_cast<std::uint64_t>(ABestMove) << 32 | static_cast<std::uint64_t>(ADepth) << 48 |
                             static_cast<std::uint64_t>(AFlags) << 56;
  const std::uint64_t ageWord = static_cast<std::uint64_t>(fAge) | static_cast<std::uint64_t>(fAge) << 8;
  // Threads that search the same tree mostly store what another thread has just stored: a slot that
  // holds exactly this entry already is left alone, so its line stays shared in every core's cache.
  if (same && chosenData == data && chosenAgeWord == ageWord)
    return;
  if (static_cast<std::uint8_t>(chosenAgeWord) != fAge)
    fUsed.fetch_add(1, std::memory_order_relaxed);
  Put(chosen->Word[0], data);
  Put(chosen->Word[1], ageWord);
  Put(chosen->Word[2], APositionKey ^ data);
}

inline void THashTable::Prefetch(std::uint64_t AHashValue) const
{
  const TSlot* s = Bucket(AHashValue);
  for (unsigned i = 0; i < fBuckets; ++i)
    __builtin_prefetch(s + i, 0, 3);
  // A bucket need not start on a cache line: its last word may lie on a line that no slot starts on.
  __builtin_prefetch(&s[fBuckets - 1].Word[2], 0, 3);
}
