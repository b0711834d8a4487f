// The depot behind the per-thread block caches: fresh blocks are whole, separate and packed,
// batches and loose blocks handed on come back, and threads that come and go reuse one another's
// blocks instead of cutting new ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "runtime/Alloc.h"
#include "runtime/AllocPool.h"

namespace {

using alloc_pool::Chain;
using alloc_pool::FreeBlock;

std::vector<FreeBlock*> blocksOf(Chain c) {
  std::vector<FreeBlock*> v;
  for (FreeBlock* b = c.head; b; b = b->next)
    v.push_back(b);
  return v;
}

void fill(void* block, size_t bytes, unsigned char tag) {
  std::fill_n(static_cast<unsigned char*>(block), bytes, tag);
}
bool filled(void const* block, size_t bytes, unsigned char tag) {
  auto const* p = static_cast<unsigned char const*>(block);
  return std::all_of(p, p + bytes, [tag](unsigned char c) { return c == tag; });
}

// The first class, a middle node class, the largest node class and the largest wide class.
unsigned const someClasses[] = {0, 1, alloc_pool::nodeClassCount - 1, alloc_pool::classCount - 1};

TEST(AllocDepot, TakenBlocksAreAlignedSeparateAndCountedRight) {
  for (unsigned cls : someClasses) {
    size_t size = alloc_pool::blockSize(cls);
    std::vector<Chain> chains;
    std::vector<FreeBlock*> all;
    // Three batches: enough to cross from one run into the next for the wide classes now and then.
    for (int i = 0; i < 3; ++i) {
      Chain c = alloc_pool::depotTake(cls);
      std::vector<FreeBlock*> blocks = blocksOf(c);
      ASSERT_EQ(blocks.size(), c.count) << cls;
      ASSERT_GE(c.count, 1u);
      ASSERT_LE(c.count, alloc_pool::batchOf(cls));
      chains.push_back(c);
      all.insert(all.end(), blocks.begin(), blocks.end());
    }
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(all[i]) % 16, 0u);
      fill(all[i], size, static_cast<unsigned char>(i));
    }
    for (size_t i = 0; i < all.size(); ++i)
      ASSERT_TRUE(filled(all[i], size, static_cast<unsigned char>(i))) << "class " << cls << " block " << i;
    // Blocks are given back the way a thread gives them: relinked, as a batch or loose.
    for (Chain& c : chains) {
      std::vector<FreeBlock*> blocks;
      for (FreeBlock* b : all)
        if (blocks.size() < c.count)
          blocks.push_back(b);
      all.erase(all.begin(), all.begin() + long(blocks.size()));
      for (size_t i = 0; i + 1 < blocks.size(); ++i)
        blocks[i]->next = blocks[i + 1];
      blocks.back()->next = nullptr;
      if (c.count == alloc_pool::batchOf(cls))
        alloc_pool::depotGiveBatch(cls, blocks.front());
      else
        alloc_pool::depotGiveLoose(cls, {blocks.front(), unsigned(blocks.size())});
    }
  }
}

TEST(AllocDepot, FreshBlocksOfAClassLieSideBySide) {
  // A run is cut from the front, so most neighbours in a fresh batch are one block apart: no
  // header or rounding between them. (A batch may hold blocks handed back earlier; count pairs.)
  for (unsigned cls : someClasses) {
    std::vector<Chain> taken;
    unsigned adjacent = 0, pairs = 0;
    for (int i = 0; i < 4; ++i) {
      Chain c = alloc_pool::depotTake(cls);
      taken.push_back(c);
      for (FreeBlock* b = c.head; b && b->next; b = b->next, ++pairs)
        adjacent += reinterpret_cast<char*>(b->next) - reinterpret_cast<char*>(b) ==
                    ptrdiff_t(alloc_pool::blockSize(cls));
    }
    for (Chain c : taken)
      alloc_pool::depotGiveLoose(cls, c);
    EXPECT_GE(adjacent * 2, pairs) << "class " << cls;
  }
}

TEST(AllocDepot, BatchesAndLooseBlocksComeBackInTheirOrder) {
  unsigned cls = 2;
  // A short chain (the depot's last loose blocks, the end of a run) is put aside until a whole
  // batch comes.
  std::vector<Chain> shortOnes;
  Chain batch = alloc_pool::depotTake(cls);
  while (batch.count != alloc_pool::batchOf(cls)) {
    shortOnes.push_back(batch);
    batch = alloc_pool::depotTake(cls);
  }
  for (Chain c : shortOnes)
    alloc_pool::depotGiveLoose(cls, c);
  alloc_pool::depotGiveBatch(cls, batch.head);
  Chain again = alloc_pool::depotTake(cls);
  EXPECT_EQ(again.head, batch.head);
  EXPECT_EQ(again.count, batch.count);
  EXPECT_EQ(blocksOf(again).size(), batch.count);

  // Three loose blocks handed back are the next ones taken, one at a time or as a chain.
  std::vector<FreeBlock*> blocks = blocksOf(again);
  blocks[0]->next = blocks[1];
  blocks[1]->next = nullptr;
  alloc_pool::depotGiveLoose(cls, {blocks[0], 2});
  alloc_pool::depotGiveLoose(cls, {blocks[2], 1});
  EXPECT_EQ(alloc_pool::depotTakeOne(cls), blocks[2]);
  Chain rest = alloc_pool::depotTake(cls);
  ASSERT_GE(rest.count, 2u);
  EXPECT_EQ(rest.head, blocks[0]);
  EXPECT_EQ(rest.head->next, blocks[1]);
  EXPECT_EQ(blocksOf(rest).size(), rest.count);
  alloc_pool::depotGiveLoose(cls, rest);
  alloc_pool::depotGiveLoose(cls, {blocks[2], 1});
  for (size_t i = 3; i + 1 < blocks.size(); ++i)
    blocks[i]->next = blocks[i + 1];
  blocks.back()->next = nullptr;
  alloc_pool::depotGiveLoose(cls, {blocks[3], unsigned(blocks.size() - 3)});
}

// Threads take, stamp, trade and give back blocks at once: no block is ever held by two of them.
TEST(AllocDepot, ConcurrentThreadsNeverShareABlock) {
  constexpr unsigned threads = 8, rounds = 300, cls = 3;
  size_t size = alloc_pool::blockSize(cls);
  std::vector<unsigned> damaged(threads, 0);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      auto tag = static_cast<unsigned char>(t + 1);
      for (unsigned r = 0; r < rounds; ++r) {
        Chain c = r % 3 == 0 ? Chain{alloc_pool::depotTakeOne(cls), 1} : alloc_pool::depotTake(cls);
        if (c.count == 1)
          c.head->next = nullptr;
        std::vector<FreeBlock*> blocks = blocksOf(c);
        for (FreeBlock* b : blocks)
          fill(b, size, tag);
        std::this_thread::yield();
        for (FreeBlock* b : blocks)
          damaged[t] += !filled(b, size, tag);
        for (size_t i = 0; i + 1 < blocks.size(); ++i)
          blocks[i]->next = blocks[i + 1];
        blocks.back()->next = nullptr;
        if (blocks.size() == alloc_pool::batchOf(cls) && r % 2)
          alloc_pool::depotGiveBatch(cls, blocks.front());
        else
          alloc_pool::depotGiveLoose(cls, {blocks.front(), unsigned(blocks.size())});
      }
    });
  for (auto& w : workers)
    w.join();
  for (unsigned t = 0; t < threads; ++t)
    EXPECT_EQ(damaged[t], 0u) << "thread " << t;
}

#ifndef ZORV_NODE_POOL_OFF
// Short-lived threads one after another: each ending thread's cache goes back to the depot, so the
// next thread's nodes reuse those blocks instead of cutting new ones for every thread.
TEST(AllocDepot, EndedThreadsBlocksServeTheNextThreads) {
  constexpr unsigned threadCount = 40, perThread = 1000;
  constexpr size_t bytes = 200;  // a class little else in the tests uses
  std::set<void*> seen;
  for (unsigned t = 0; t < threadCount; ++t) {
    std::thread([&] {
      std::vector<void*> mine;
      for (unsigned i = 0; i < perThread; ++i)
        mine.push_back(rt_alloc_node(bytes));
      for (void* p : mine) {
        seen.insert(p);
        rt_free_node(p, bytes);
      }
    }).join();
  }
  EXPECT_LT(seen.size(), size_t(3) * perThread);
}

// Node blocks of one class taken in a row lie one block apart: a 32-byte node takes 32 bytes.
TEST(AllocDepot, NodesAreNotPaddedByAHeapHeader) {
  std::thread([] {
    constexpr unsigned n = 2000;
    std::vector<char*> nodes;
    for (unsigned i = 0; i < n; ++i)
      nodes.push_back(static_cast<char*>(rt_alloc_node(32)));
    unsigned adjacent = 0;
    for (unsigned i = 0; i + 1 < n; ++i)
      adjacent += std::abs(nodes[i + 1] - nodes[i]) == 32;
    for (char* p : nodes)
      rt_free_node(p, 32);
    EXPECT_GE(adjacent, n / 2);
  }).join();
}
#endif

}  // namespace
