#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "search/uChessHashTable.h"

// Raw slot words, to lay out slots that only stores racing each other could leave.
struct THashTableSlotAccess
{
  static std::uint64_t& Word(THashTable& ATable, std::uint64_t ASlot, int AWord)
  {
    return ATable.fTable[ASlot].Word[AWord];
  }
};

namespace {

using TSlotWords = std::array<std::uint64_t, 3>;

TSlotWords ReadSlot(THashTable& ATable, std::uint64_t ASlot)
{
  TSlotWords words;
  for (int w = 0; w < 3; ++w)
    words[w] = THashTableSlotAccess::Word(ATable, ASlot, w);
  return words;
}

void WriteSlot(THashTable& ATable, std::uint64_t ASlot, const TSlotWords& AWords)
{
  for (int w = 0; w < 3; ++w)
    THashTableSlotAccess::Word(ATable, ASlot, w) = AWords[w];
}

constexpr std::int32_t Mate = 2147483647;

struct Found
{
  bool Hit = false;
  std::int32_t Score = 0;
  std::uint16_t Move = 0;
  std::uint8_t Depth = 0;
  std::uint8_t Flags = 0;
};

Found ProbeAt(const THashTable& ATable, std::uint64_t AKey, std::uint8_t APly = 0)
{
  Found f;
  f.Hit = ATable.Probe(AKey, APly, f.Score, f.Move, f.Depth, f.Flags);
  return f;
}

// Keys of one bucket in a table of up to 2^40 slots: they differ only above bit 40.
constexpr std::uint64_t InBucket(std::uint64_t ABucketStart, std::uint64_t AVariant)
{
  return ABucketStart | (AVariant + 1) << 40;
}

} // namespace

TEST(HashTable, SlotCountsForMegabytes)
{
  struct Case
  {
    std::uint64_t Megabytes;
    std::uint64_t Slots;
    std::uint64_t Reported;
  };
  constexpr Case cases[] = {
      {1, 32768, 0},       {2, 65536, 1},        {3, 131072, 3}, {4, 131072, 3},
      {256, 8388608, 192}, {384, 16777216, 384}, {0, 2, 0}, // too small for a power of two: one bucket
  };
  for (const Case& c : cases)
  {
    THashTable table(4);
    ASSERT_TRUE(table.SetSize(c.Megabytes)) << c.Megabytes;
    EXPECT_EQ(table.Count(), c.Slots) << c.Megabytes;
    EXPECT_EQ(table.Size(), c.Reported) << c.Megabytes;
    EXPECT_EQ(table.Buckets(), 2) << c.Megabytes;
  }
}

TEST(HashTable, NewTableOfFourMegabytes)
{
  THashTable table(4);
  EXPECT_EQ(table.Count(), 131072u);
  EXPECT_EQ(table.Buckets(), 2);
  EXPECT_EQ(table.Age(), 1);
  EXPECT_EQ(table.Utilization(), 0);
  // The mask is Count - Buckets = 131070: a key with every bit set starts the table's last bucket,
  // whose second slot is the last slot.
  constexpr std::uint64_t allBits = ~std::uint64_t{0};
  table.Store(allBits, 0, 5, 0, 1, hfExact);
  EXPECT_TRUE(table.VerifyEntry(allBits));
  table.SetBuckets(1);
  EXPECT_FALSE(ProbeAt(table, allBits).Hit); // it sits in slot 131070, not in slot 131071
  table.SetBuckets(2);
  EXPECT_TRUE(ProbeAt(table, allBits).Hit);
}

TEST(HashTable, TinyAndImpossibleSizes)
{
  THashTable table(0);
  EXPECT_EQ(table.Count(), 2u);
  // Every key lands in the one bucket.
  for (std::uint64_t key : {std::uint64_t{1}, std::uint64_t{0x123456789}, ~std::uint64_t{0}})
  {
    table.Store(key, 0, 7, 3, 4, hfLowerBound);
    EXPECT_EQ(ProbeAt(table, key).Score, 7);
    table.Prefetch(key);
  }
  table.SetBuckets(4); // larger than the table
  EXPECT_EQ(table.Buckets(), 2);

  ASSERT_TRUE(table.SetSize(1));
  table.Store(42, 0, 11, 0, 1, hfExact);
  // The byte count saturates rather than wrapping to a small table; no machine has this much.
  EXPECT_FALSE(table.SetSize(~std::uint64_t{0}));
  EXPECT_FALSE(table.SetSize(std::uint64_t{1} << 50));
  EXPECT_EQ(table.Count(), 32768u);
  EXPECT_EQ(ProbeAt(table, 42).Score, 11);
}

TEST(HashTable, StoreAndProbeFields)
{
  THashTable table(1);
  EXPECT_FALSE(ProbeAt(table, 1234).Hit);
  table.Store(1234, 7, -31000, 4321, 9, hfUpperBound);
  const Found f = ProbeAt(table, 1234, 2);
  ASSERT_TRUE(f.Hit);
  EXPECT_EQ(f.Score, -31000);
  EXPECT_EQ(f.Move, 4321);
  EXPECT_EQ(f.Depth, 9);
  EXPECT_EQ(f.Flags, hfUpperBound);

  // A zero score is never stored: the old entry stays, and a new key stays absent.
  table.Store(1234, 0, 0, 1, 30, hfExact);
  EXPECT_EQ(ProbeAt(table, 1234).Score, -31000);
  EXPECT_EQ(ProbeAt(table, 1234).Depth, 9);
  table.Store(5678, 0, 0, 1, 30, hfExact);
  EXPECT_FALSE(ProbeAt(table, 5678).Hit);

  // A miss leaves the out values alone.
  std::int32_t score = 77;
  std::uint16_t move = 88;
  std::uint8_t depth = 99, flags = 111;
  EXPECT_FALSE(table.Probe(999, 0, score, move, depth, flags));
  EXPECT_EQ(score, 77);
  EXPECT_EQ(move, 88);
  EXPECT_EQ(depth, 99);
  EXPECT_EQ(flags, 111);
}

TEST(HashTable, MateScoresHeldAsDistanceFromThePosition)
{
  struct Case
  {
    std::int32_t Stored;
    std::uint8_t StorePly;
    std::int32_t Held; // what a probe at ply 0 sees
    std::uint8_t ProbePly;
    std::int32_t Probed;
  };
  constexpr Case cases[] = {
      {Mate - 7, 3, Mate - 4, 5, Mate - 9},
      {-Mate + 7, 3, -Mate + 4, 5, -Mate + 9},
      {2147483392, 10, 2147483402, 4, 2147483398}, // the bound itself converts
      {2147483391, 10, 2147483391, 4, 2147483391}, // just inside it does not
      {-2147483391, 10, -2147483391, 4, -2147483391},
      {-2147483392, 10, -2147483402, 4, -2147483398},
      {1, 200, 1, 100, 1},
      // Minus infinity as a bound deep in the tree saturates instead of wrapping to a winning score.
      {-Mate, 3, -Mate, 3, -Mate + 3},
      {Mate, 3, Mate, 3, Mate - 3},
  };
  for (const Case& c : cases)
  {
    THashTable table(1);
    table.Store(77, c.StorePly, c.Stored, 0, 1, hfExact);
    EXPECT_EQ(ProbeAt(table, 77, 0).Score, c.Held) << c.Stored;
    EXPECT_EQ(ProbeAt(table, 77, c.ProbePly).Score, c.Probed) << c.Stored;
  }
}

TEST(HashTable, SameKeyKeepsItsSlotAndCountsOnce)
{
  THashTable table(0); // two slots: each store is 500 permille
  table.Store(5, 0, 10, 1, 20, hfExact);
  EXPECT_EQ(table.Utilization(), 500);
  table.Store(5, 0, 12, 2, 3, hfUpperBound); // shallower, still replaces its own slot
  EXPECT_EQ(table.Utilization(), 500);
  EXPECT_EQ(ProbeAt(table, 5).Depth, 3);
  EXPECT_TRUE(table.VerifyEntry(5));
  table.Store(7, 0, 14, 3, 1, hfExact);
  EXPECT_EQ(table.Utilization(), 1000);
  EXPECT_EQ(ProbeAt(table, 5).Score, 12);
  EXPECT_EQ(ProbeAt(table, 7).Score, 14);

  table.NewSearch();
  EXPECT_EQ(table.Utilization(), 0);
  table.Store(5, 0, 10, 1, 20, hfExact); // written in an earlier search: counts again
  EXPECT_EQ(table.Utilization(), 500);
  table.Clear();
  EXPECT_EQ(table.Utilization(), 0);
  EXPECT_FALSE(ProbeAt(table, 5).Hit);
}

TEST(HashTable, EmptySlotsFillFromTheFirst)
{
  THashTable table(1);
  const std::uint64_t a = InBucket(64, 0), b = InBucket(64, 1), c = InBucket(64, 2);
  table.Store(a, 0, 1, 0, 0, hfUpperBound);
  EXPECT_TRUE(table.VerifyEntry(a));     // VerifyEntry looks at the bucket's first slot only
  table.Store(b, 0, 1, 0, 250, hfExact); // an empty slot goes before any occupant
  EXPECT_FALSE(table.VerifyEntry(b));
  EXPECT_TRUE(ProbeAt(table, a).Hit);
  EXPECT_TRUE(ProbeAt(table, b).Hit);
  table.Store(c, 0, 1, 0, 0, hfExact);
  EXPECT_TRUE(ProbeAt(table, b).Hit); // a was the cheaper occupant
  EXPECT_FALSE(ProbeAt(table, a).Hit);
}

TEST(HashTable, ReplacementPrefersOldShallowAndUpperBounds)
{
  struct Occupant
  {
    std::uint8_t Depth;
    std::uint8_t Flags;
    int SearchesAgo;
  };
  struct Case
  {
    Occupant First, Second;
    bool FirstSurvives;
  };
  constexpr Case cases[] = {
      {{5, hfExact, 1}, {5, hfExact, 0}, false},           // older goes
      {{5, hfExact, 0}, {5, hfExact, 1}, true},            //
      {{4, hfLowerBound, 0}, {6, hfLowerBound, 0}, false}, // shallower goes
      {{6, hfLowerBound, 0}, {4, hfLowerBound, 0}, true},  //
      {{5, hfUpperBound, 0}, {5, hfLowerBound, 0}, false}, // upper before lower before exact
      {{5, hfExact, 0}, {5, hfLowerBound, 0}, true},       //
      {{5, hfExact, 0}, {5, hfUpperBound, 0}, true},       //
      {{5, hfLowerBound, 2}, {5, hfLowerBound, 2}, false}, // a tie takes the first slot
      // One search old, depth 20, exact (-384) outlives a current upper bound of depth 0 (0).
      {{20, hfExact, 1}, {0, hfUpperBound, 0}, true},
      // Sixteen plies weigh one search: -128 + 1024 - 16 * 64 = -128 against -128.
      {{16, hfExact, 1}, {0, hfExact, 0}, false},
      {{17, hfExact, 1}, {0, hfExact, 0}, true},
  };
  for (const Case& c : cases)
  {
    THashTable table(1);
    const std::uint64_t first = InBucket(2, 0), second = InBucket(2, 1), newcomer = InBucket(2, 2);
    table.Store(first, 0, 1, 0, c.First.Depth, c.First.Flags);
    table.Store(second, 0, 1, 0, c.Second.Depth, c.Second.Flags);
    // Rewriting a key keeps its slot and makes it current, so each occupant is last written so many
    // searches before the newcomer's.
    const int oldest = std::max(c.First.SearchesAgo, c.Second.SearchesAgo);
    for (int ago = oldest - 1; ago >= 0; --ago)
    {
      table.NewSearch();
      if (c.First.SearchesAgo == ago)
        table.Store(first, 0, 1, 0, c.First.Depth, c.First.Flags);
      if (c.Second.SearchesAgo == ago)
        table.Store(second, 0, 1, 0, c.Second.Depth, c.Second.Flags);
    }
    table.Store(newcomer, 0, 1, 0, 0, hfUpperBound);
    const auto where = testing::Message() << "case " << (&c - cases);
    EXPECT_TRUE(ProbeAt(table, newcomer).Hit) << where;
    EXPECT_EQ(ProbeAt(table, first).Hit, c.FirstSurvives) << where;
    EXPECT_EQ(ProbeAt(table, second).Hit, !c.FirstSurvives) << where;
  }
}

TEST(HashTable, AgesWrapAfter255SearchesWithAClearTable)
{
  THashTable table(1);
  table.Store(3, 0, 9, 0, 1, hfExact);
  for (int i = 0; i < 254; ++i)
    table.NewSearch();
  EXPECT_EQ(table.Age(), 255);
  EXPECT_TRUE(ProbeAt(table, 3).Hit);
  table.NewSearch();
  EXPECT_EQ(table.Age(), 1);
  EXPECT_FALSE(ProbeAt(table, 3).Hit);
  EXPECT_EQ(table.Utilization(), 0);
}

TEST(HashTable, BucketCountChangesKeepTheSlots)
{
  THashTable table(1);
  const std::uint64_t low = InBucket(0, 0), high = InBucket(2, 0);
  table.Store(low, 0, 1, 0, 1, hfExact);
  table.Store(high, 0, 2, 0, 1, hfExact);

  for (std::uint8_t ignored : {0, 3, 2, 6, 255})
  {
    table.SetBuckets(ignored);
    EXPECT_EQ(table.Buckets(), 2) << int(ignored);
  }
  table.SetBuckets(4); // both old buckets lie inside the new one
  EXPECT_EQ(table.Buckets(), 4);
  EXPECT_TRUE(ProbeAt(table, low).Hit);
  EXPECT_TRUE(ProbeAt(table, high).Hit);

  // In buckets of four, both keys share slots 0 to 3; high goes to the first empty slot, 1.
  table.Clear();
  table.Store(high, 0, 2, 0, 1, hfExact);
  table.Store(low, 0, 1, 0, 1, hfExact);
  table.SetBuckets(2);
  EXPECT_FALSE(ProbeAt(table, high).Hit); // in slot 0, outside its bucket 2..3
  EXPECT_TRUE(ProbeAt(table, low).Hit);   // in slot 1, inside its bucket 0..1
}

TEST(HashTable, KeyZeroIsFoundInAnEmptySlot)
{
  THashTable table(1);
  const Found f = ProbeAt(table, 0);
  EXPECT_TRUE(f.Hit);
  EXPECT_EQ(f.Score, 0);
  EXPECT_EQ(f.Move, 0);

  // Its entry goes into the first empty slot, which still looks empty to the next store.
  table.Store(0, 0, 5, 6, 7, hfExact);
  EXPECT_EQ(ProbeAt(table, 0).Score, 5);
  const std::uint64_t other = InBucket(0, 0);
  table.Store(other, 0, 9, 0, 1, hfExact);
  EXPECT_TRUE(ProbeAt(table, other).Hit);
  const Found again = ProbeAt(table, 0); // now the untouched second slot
  EXPECT_TRUE(again.Hit);
  EXPECT_EQ(again.Score, 0);
}

// A slot whose words come from two stores, as a reader may find it while another thread writes, or as
// two writers may leave it: neither position's probe accepts it, and a store makes it whole again.
TEST(HashTable, SlotWordsOfTwoStoresNeverMakeAnEntry)
{
  THashTable table(1);
  table.SetBuckets(1);
  constexpr std::uint64_t slot = 8;
  const std::uint64_t a = InBucket(slot, 0), b = InBucket(slot, 1);
  auto storedWords = [&](std::uint64_t AKey, std::int32_t AScore, std::uint16_t AMove, std::uint8_t ADepth,
                         std::uint8_t AFlags) {
    table.Store(AKey, 0, AScore, AMove, ADepth, AFlags);
    return ReadSlot(table, slot);
  };
  const TSlotWords wa = storedWords(a, 100, 11, 5, hfExact);
  const TSlotWords wa2 = storedWords(a, -250, 22, 9, hfLowerBound);
  const TSlotWords wb = storedWords(b, 300, 33, 7, hfUpperBound);

  struct Case
  {
    const char* Name;
    TSlotWords Words;
    std::uint64_t Holds; // the key whose probe accepts the slot, 0 for none
    std::int32_t Score;
  };
  const Case cases[] = {
      {"a as stored", wa, a, 100},
      {"b as stored", wb, b, 300},
      {"a's key word with b's data", {wb[0], wa[1], wa[2]}, 0, 0},
      {"b's key word with a's data", {wa[0], wb[1], wb[2]}, 0, 0},
      {"a's key word with a's other data", {wa2[0], wa[1], wa[2]}, 0, 0},
  };
  for (const Case& c : cases)
  {
    WriteSlot(table, slot, c.Words);
    for (std::uint64_t key : {a, b})
    {
      const Found f = ProbeAt(table, key);
      EXPECT_EQ(f.Hit, key == c.Holds) << c.Name;
      EXPECT_EQ(table.VerifyEntry(key), key == c.Holds) << c.Name;
      if (f.Hit)
      {
        EXPECT_EQ(f.Score, c.Score) << c.Name;
      }
    }
  }

  // Exactly a's data with b's key word is no entry of a, so a's store of that data is not skipped.
  WriteSlot(table, slot, {wa[0], wa[1], wb[2]});
  table.Store(a, 0, 100, 11, 5, hfExact);
  EXPECT_EQ(ReadSlot(table, slot), wa);
  EXPECT_EQ(ProbeAt(table, a).Move, 11);
}

// Memory from the system is used as it comes, and a table of 96 MB is cleared in parts on several
// threads: either way every word of every slot must read zero.
TEST(HashTable, NewAndClearedTablesAreEmptyInEverySlot)
{
  THashTable table(128);
  auto fillEverySlot = [&] {
    for (std::uint64_t s = 0; s < table.Count(); ++s)
      WriteSlot(table, s, {s | 1, ~s, s << 1 | 1});
    table.Store(12345, 0, 1, 0, 1, hfExact); // and a count to reset
  };
  auto firstUsedSlot = [&] {
    for (std::uint64_t s = 0; s < table.Count(); ++s)
      if (ReadSlot(table, s) != TSlotWords{})
        return static_cast<std::int64_t>(s);
    return std::int64_t{-1};
  };

  fillEverySlot();
  table.Clear();
  EXPECT_EQ(firstUsedSlot(), -1) << "Clear";
  fillEverySlot();
  ASSERT_TRUE(table.SetSize(128));
  EXPECT_EQ(firstUsedSlot(), -1) << "the same size again";
  fillEverySlot();
  ASSERT_TRUE(table.SetSize(64));
  EXPECT_EQ(table.Count(), 2097152u);
  EXPECT_EQ(firstUsedSlot(), -1) << "a smaller table";
  EXPECT_EQ(table.Utilization(), 0);
  fillEverySlot();
  ASSERT_TRUE(table.SetSize(128));
  EXPECT_EQ(table.Count(), 4194304u);
  EXPECT_EQ(firstUsedSlot(), -1) << "a larger table";
  EXPECT_EQ(table.Utilization(), 0);
  fillEverySlot();
  while (table.Age() != 255)
    table.NewSearch();
  table.NewSearch();
  EXPECT_EQ(firstUsedSlot(), -1) << "the ages wrapping";
}

// Writers store the same few keys with fields that are a function of writer and key; readers must
// only ever accept fields that one writer wrote together for the probed key. First each key has a
// bucket of its own, so writers of one key meet in its slots; then four keys share a bucket, so slots
// also pass from one key to another under the readers.
TEST(HashTable, ConcurrentStoresAndProbesNeverMixEntries)
{
  constexpr int writers = 3, readers = 3, keys = 64, rounds = 3000;
  auto scoreOf = [](int AWriter, int AIndex) { return 1000 * (AWriter + 1) + AIndex; };
  auto moveOf = [](int AWriter, int AIndex) { return static_cast<std::uint16_t>(300 * AWriter + AIndex + 1); };
  auto depthOf = [](int AWriter, int AIndex) { return static_cast<std::uint8_t>(AWriter * 64 + AIndex); };
  auto flagsOf = [](int AWriter) { return static_cast<std::uint8_t>(AWriter + 1); };
  for (const int keysPerBucket : {1, 4})
  {
    THashTable table(1);
    auto keyOf = [&](int AIndex) {
      return InBucket(static_cast<std::uint64_t>(AIndex / keysPerBucket) * 2, AIndex * 7);
    };

    std::atomic<int> started{0}, writersDone{0};
    std::atomic<long> accepted{0}, mixed{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
      threads.emplace_back([&, w] {
        started.fetch_add(1);
        while (started.load() < writers + readers)
        {}
        for (int r = 0; r < rounds; ++r)
          for (int i = 0; i < keys; ++i)
            table.Store(keyOf(i), 0, scoreOf(w, i), moveOf(w, i), depthOf(w, i), flagsOf(w));
        writersDone.fetch_add(1);
      });
    for (int t = 0; t < readers; ++t)
      threads.emplace_back([&] {
        started.fetch_add(1);
        while (started.load() < writers + readers)
        {}
        // On until every writer is done: on a busy machine the writers may not have run at all yet.
        for (int r = 0; r < rounds || writersDone.load() < writers; ++r)
          for (int i = 0; i < keys; ++i)
          {
            table.Prefetch(keyOf(i));
            std::int32_t score;
            std::uint16_t move;
            std::uint8_t depth, flags;
            if (!table.Probe(keyOf(i), 0, score, move, depth, flags))
              continue;
            accepted.fetch_add(1, std::memory_order_relaxed);
            const int w = flags - 1;
            if (w < 0 || w >= writers || score != scoreOf(w, i) || move != moveOf(w, i) || depth != depthOf(w, i))
              mixed.fetch_add(1, std::memory_order_relaxed);
          }
      });
    for (std::thread& t : threads)
      t.join();

    const auto where = testing::Message() << keysPerBucket << " keys a bucket";
    EXPECT_EQ(mixed.load(), 0) << where;
    EXPECT_GT(accepted.load(), 0) << where;
    EXPECT_LE(table.Utilization(), 1000) << where;
    // Two writers of one key may have left a slot with the data of one and the key word of the other,
    // which holds no entry; a later store of the key still gives a whole one.
    for (int i = 0; i < keys; ++i)
    {
      table.Store(keyOf(i), 0, scoreOf(0, i), moveOf(0, i), depthOf(0, i), flagsOf(0));
      const Found f = ProbeAt(table, keyOf(i));
      EXPECT_TRUE(f.Hit && f.Score == scoreOf(0, i) && f.Move == moveOf(0, i) && f.Depth == depthOf(0, i))
          << where << ", key " << i;
    }
  }
}
