#pragma once

#include <atomic>
#include <utility>

// A Michael-Scott queue with one producer (the protocol thread) and one consumer (the queue's search
// thread). The consumer frees the old dummy node as soon as the head has moved past it, which is safe
// only because nobody else ever holds that node.
template <typename T>
class TLockFreeQueue
{
public:
  TLockFreeQueue() { Initialize(); }
  // Frees the nodes, not values still queued.
  ~TLockFreeQueue()
  {
    PNode n = FHead.load(std::memory_order_relaxed);
    while (n)
    {
      PNode next = n->Next.load(std::memory_order_relaxed);
      delete n;
      n = next;
    }
  }
  TLockFreeQueue(const TLockFreeQueue&) = delete;
  TLockFreeQueue& operator=(const TLockFreeQueue&) = delete;

  void Enqueue(T Value)
  {
    PNode n = new TNode{std::move(Value)};
    PNode t;
    for (;;)
    {
      t = FTail.load(std::memory_order_acquire);
      PNode next = t->Next.load(std::memory_order_acquire);
      if (!next)
      {
        // Release publishes the value before the node becomes reachable.
        if (t->Next.compare_exchange_strong(next, n, std::memory_order_acq_rel))
          break;
      }
      else
        FTail.compare_exchange_strong(t, next, std::memory_order_acq_rel);
    }
    // A failed swing means the consumer has moved the tail already.
    FTail.compare_exchange_strong(t, n, std::memory_order_acq_rel);
  }

  // False, with Value untouched, when the queue is empty.
  bool Dequeue(T& Value)
  {
    for (;;)
    {
      PNode h = FHead.load(std::memory_order_acquire);
      PNode t = FTail.load(std::memory_order_acquire);
      PNode next = h->Next.load(std::memory_order_acquire);
      if (h == t)
      {
        if (!next)
          return false;
        FTail.compare_exchange_strong(t, next, std::memory_order_acq_rel);
        continue;
      }
      if (FHead.compare_exchange_strong(h, next, std::memory_order_acq_rel))
      {
        // The node that carried the value becomes the new dummy.
        Value = std::move(next->Value);
        delete h;
        return true;
      }
    }
  }

  bool IsEmpty() const
  {
    return FHead.load(std::memory_order_acquire)->Next.load(std::memory_order_acquire) == nullptr;
  }

private:
  struct TNode
  {
    T Value{};
    std::atomic<TNode*> Next{nullptr};
  };
  using PNode = TNode*;

  void Initialize()
  {
    PNode dummy = new TNode{};
    FHead.store(dummy, std::memory_order_relaxed);
    FTail.store(dummy, std::memory_order_relaxed);
  }

  std::atomic<PNode> FHead;
  std::atomic<PNode> FTail;
};
