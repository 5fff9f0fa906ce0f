/*
 * Checks TLockFreeQueue on one thread for order, for the empty case and for what its destructor
 * frees, then with a producer thread feeding the test thread as the only consumer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "search/LockFreeQueue.h"

TEST(LockFreeQueue, EmptyQueueLeavesTheValueAlone)
{
  TLockFreeQueue<int> queue;
  EXPECT_TRUE(queue.IsEmpty());
  int value = 42;
  EXPECT_FALSE(queue.Dequeue(value));
  EXPECT_EQ(value, 42);
}

TEST(LockFreeQueue, FirstInFirstOut)
{
  TLockFreeQueue<char> queue;
  for (char c : {'A', 'B', 'C'})
    queue.Enqueue(c);
  EXPECT_FALSE(queue.IsEmpty());
  for (char expected : {'A', 'B', 'C'})
  {
    char c = 0;
    ASSERT_TRUE(queue.Dequeue(c));
    EXPECT_EQ(c, expected);
  }
  char c = 'x';
  EXPECT_FALSE(queue.Dequeue(c));
  EXPECT_EQ(c, 'x');
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(LockFreeQueue, DestroyingFreesNodesButNotQueuedValues)
{
  // Under AddressSanitizer a leaked node or a double free fails the run; the value stays the caller's.
  auto owned = std::make_unique<int>(7);
  {
    // Both nodes hold the same pointer, so a queue that deleted its values would free the int
    // twice, and owned would free it again.
    TLockFreeQueue<int*> queue;
    queue.Enqueue(owned.get());
    queue.Enqueue(owned.get());
  }
  EXPECT_EQ(*owned, 7);
}

TEST(LockFreeQueue, OneProducerOneConsumerKeepOrderAndLoseNothing)
{
  constexpr std::uint32_t Count = 200000;
  TLockFreeQueue<std::uint32_t> queue;
  std::thread producer([&] {
    // Values start at 1, so a Dequeue that reports success but leaves v at 0 does not match
    // expected.
    for (std::uint32_t i = 1; i <= Count; ++i)
      queue.Enqueue(i);
  });
  std::uint32_t expected = 1;
  std::uint64_t spins = 0;
  // Only empty polls count as spins; the limit turns a lost value into a failed check below
  // instead of an endless loop.
  while (expected <= Count && spins < 2000000000ULL)
  {
    std::uint32_t v = 0;
    if (queue.Dequeue(v))
    {
      ASSERT_EQ(v, expected);
      ++expected;
    }
    else
    {
      ++spins;
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_EQ(expected, Count + 1);
  EXPECT_TRUE(queue.IsEmpty());
}
