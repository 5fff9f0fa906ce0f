#include "search/uChessHashTable.h"

#include <bit>
#include <limits>
#include <new>

#include "platform/Memory.h"

void THashTable::TSlotDeleter::operator()(TSlot* ASlots) const
{
  platform::FreeLargeTable(ASlots, Bytes);
}

THashTable::THashTable(std::uint64_t AMegabytes)
{
  // Without a table of one bucket nothing could be probed safely.
  if (!SetSize(AMegabytes) && !SetSize(0))
    throw std::bad_alloc();
}

std::uint64_t THashTable::Size() const
{
  return fSize * sizeof(TSlot) >> 20;
}

bool THashTable::SetSize(std::uint64_t AMegabytes)
{
  constexpr std::uint64_t maxMegabytes = std::numeric_limits<std::uint64_t>::max() >> 20;
  const std::uint64_t n = AMegabytes > maxMegabytes ? std::numeric_limits<std::uint64_t>::max() / sizeof(TSlot)
                                                    : (AMegabytes << 20) / sizeof(TSlot);
  const std::uint64_t slots = std::max<std::uint64_t>(std::bit_floor(n), fBuckets);
  if (slots == fSize)
  {
    // The same size again: clearing in place spares holding two tables at once.
    Clear();
    return true;
  }
  const std::uint64_t bytes = slots * sizeof(TSlot);
  // More than the machine has would only page, or be killed when first touched.
  const std::uint64_t physical = platform::TotalPhysicalMemory();
  if (physical != 0 && bytes > physical)
    return false;
  // Page-aligned, so slots start on a cache line and a bucket of two slots spans at most two lines. It
  // comes zero-filled: every slot is empty already.
  void* memory = platform::AllocateLargeTable(bytes);
  if (memory == nullptr)
    return false;
  fTable = std::unique_ptr<TSlot[], TSlotDeleter>(static_cast<TSlot*>(memory), TSlotDeleter{bytes});
  fSize = slots;
  fMask = fSize - fBuckets;
  fUsed.store(0, std::memory_order_relaxed);
  return true;
}

void THashTable::SetBuckets(std::uint8_t ABuckets)
{
  if (ABuckets == fBuckets || !std::has_single_bit(ABuckets) || ABuckets > fSize)
    return;
  fBuckets = ABuckets;
  fMask = fSize - fBuckets;
}

int THashTable::Utilization() const
{
  if (fSize == 0)
    return 0;
  const std::int64_t used = fUsed.load(std::memory_order_relaxed);
  return static_cast<int>(std::min<std::int64_t>(used * 1000 / static_cast<std::int64_t>(fSize), 1000));
}

void THashTable::Clear()
{
  platform::ClearLargeTable(fTable.get(), fSize * sizeof(TSlot));
  fUsed.store(0, std::memory_order_relaxed);
}

void THashTable::NewSearch()
{
  if (++fAge == 0)
  {
    Clear();
    fAge = 1;
  }
  fUsed.exchange(0);
}

bool THashTable::VerifyEntry(std::uint64_t APositionKey) const
{
  TSlot* s = Bucket(APositionKey);
  const std::uint64_t data = Load(s->Word[0]);
  const std::uint64_t ageWord = Load(s->Word[1]);
  const std::uint8_t age = static_cast<std::uint8_t>(ageWord);
  const std::uint8_t generation = static_cast<std::uint8_t>(ageWord >> 8);
  return (Load(s->Word[2]) ^ data) == APositionKey && generation == age && generation > 0;
}
