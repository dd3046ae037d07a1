// Memory pools: limits, segment life, foreign blocks, parameters, threads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "imaging/shared/pool.h"
#include "imaging/shared/tests/imaging_env.h"

namespace {

// Gives each test a fresh pool with the default parameters. The environment is a member, so its
// runtime directory is set before SetUp creates the pool. TearDown expects the destroy to succeed
// even when a test leaves blocks allocated.
class Pool : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(PoolCreate(nullptr, &pool_), 0); }
    void TearDown() override { EXPECT_TRUE(PoolDestroy(pool_)); }

    // Counts occupied slots straight from the pool's own structure, since a slot without a segment
    // holds null.
    int Segments() const {
        int n = 0;
        for (USHORT i = 0; i < pool_->slotCount; ++i) n += pool_->slots[i].segment != nullptr;
        return n;
    }

    imaging_test::Environment env_;
    HPOOL pool_ = nullptr;
};

// Mirrors the 8 bytes in front of each block; its layout must match what PoolAlloc writes there.
struct Header {
    ULONG requested;
    USHORT blockSize;
    USHORT zero;
};

Header HeaderOf(const void* block) {
    Header h;
    std::memcpy(&h, static_cast<const BYTE*>(block) - 8, sizeof h);
    return h;
}

// A 60 KB segment has 61440 bytes; less 64 of overhead that leaves 61376 for blocks, and less the
// 8-byte header 61368 for the caller. One byte more no longer fits.
TEST_F(Pool, LargestBlockOfTheDefaultSegmentIs61368Bytes) {
    PVOID big = PoolAlloc(pool_, 61368);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(HeaderOf(big).blockSize, 60 * 1024 - 64);
    EXPECT_EQ(PoolAlloc(pool_, 61369), nullptr);
    EXPECT_EQ(PoolQueryError(pool_), POOLERR_TOOLARGE);
    EXPECT_EQ(PoolQueryError(pool_), 0) << "reading the error resets it";
    // Adding the 8-byte header to this size in 32 bits would give 7, which would look like a tiny
    // request.
    EXPECT_EQ(PoolAlloc(pool_, 0xFFFFFFFFu), nullptr) << "no wrap in the rounding";
    EXPECT_EQ(PoolQueryError(pool_), POOLERR_TOOLARGE);
    EXPECT_TRUE(PoolFree(pool_, big));
}

TEST_F(Pool, BlockHeaderHoldsRequestAndRoundedSize) {
    PVOID p = PoolAlloc(pool_, 13);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PoolBlockSize(p), 13u);
    Header h = HeaderOf(p);
    // 13 bytes and the 8-byte header make 21, rounded up to the next multiple of 8.
    EXPECT_EQ(h.blockSize, 24);
    EXPECT_EQ(h.zero, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << "records with pointers fit";
    EXPECT_TRUE(PoolFree(pool_, p));
}

// A segment lives as long as its slot's block count is above zero: the first free lowers the count
// from 2 to 1 and keeps it, the second releases it. A later allocation must be able to start a new
// segment.
TEST_F(Pool, SegmentGoesWithItsLastBlock) {
    PVOID a = PoolAlloc(pool_, 100);
    PVOID b = PoolAlloc(pool_, 100);
    EXPECT_EQ(Segments(), 1);
    EXPECT_EQ(pool_->slots[0].blocks, 2);
    EXPECT_TRUE(PoolFree(pool_, a));
    EXPECT_EQ(Segments(), 1);
    EXPECT_TRUE(PoolFree(pool_, b));
    EXPECT_EQ(Segments(), 0);
    PVOID c = PoolAlloc(pool_, 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Segments(), 1);
    EXPECT_TRUE(PoolFree(pool_, c));
}

// Each block of the largest size fills a segment alone, so 256 of them use up all 256 slots and
// even 8 bytes find no room.
TEST_F(Pool, AllSlotsFullFailsWithError4) {
    std::vector<PVOID> blocks;
    for (int i = 0; i < 256; ++i) {
        PVOID p = PoolAlloc(pool_, 61368);
        ASSERT_NE(p, nullptr) << i;
        // Writes every byte with the block's index, so a segment overlapping the last block's end
        // would spoil the value 255 checked below.
        std::memset(p, i, 61368);
        blocks.push_back(p);
    }
    EXPECT_EQ(Segments(), 256);
    EXPECT_EQ(PoolAlloc(pool_, 8), nullptr);
    EXPECT_EQ(PoolQueryError(pool_), POOLERR_FULL);
    EXPECT_TRUE(PoolFree(pool_, blocks[100]));
    EXPECT_NE(PoolAlloc(pool_, 8), nullptr) << "the freed slot takes a new segment";
    EXPECT_EQ(static_cast<BYTE*>(blocks[255])[61367], 255);
    // Reset drops all segments at once, so the pointers still in blocks must not be used or freed
    // after it.
    EXPECT_TRUE(PoolReset(pool_));
    EXPECT_EQ(Segments(), 0);
    EXPECT_NE(PoolAlloc(pool_, 8), nullptr) << "a reset pool stays usable";
}

TEST_F(Pool, ForeignAndBadBlocksAreRefusedWithoutChange) {
    HPOOL other;
    ASSERT_EQ(PoolCreate(nullptr, &other), 0);
    PVOID mine = PoolAlloc(pool_, 40);
    PVOID theirs = PoolAlloc(other, 40);
    alignas(8) BYTE stack[64] = {};
    struct Case {
        const char* name;
        PVOID block;
    };
    // The last case points 16 bytes into a live 40-byte block: it is aligned and lies in one of
    // the pool's segments, so a check of the address range alone would accept it.
    const Case cases[] = {
        {"another pool's block", theirs},
        {"an address outside every segment", stack + 16},
        {"null", nullptr},
        {"inside a block of ours", static_cast<BYTE*>(mine) + 16},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(PoolFree(pool_, c.block)) << c.name;
        // Reading the error resets it, so each pass proves that its own refusal set the code.
        EXPECT_EQ(PoolQueryError(pool_), POOLERR_FOREIGN) << c.name;
    }
    EXPECT_EQ(pool_->slots[0].blocks, 1);
    EXPECT_EQ(other->slots[0].blocks, 1);
    EXPECT_TRUE(PoolFree(other, theirs));
    EXPECT_TRUE(PoolFree(pool_, mine));
    EXPECT_TRUE(PoolDestroy(other));
    EXPECT_EQ(PoolAlloc(nullptr, 8), nullptr);
    EXPECT_FALSE(PoolDestroy(reinterpret_cast<HPOOL>(stack)));
}

// The second block keeps the segment alive, so the repeated free meets a freed block inside a live
// segment and not just an unknown address. The count of 1 shows that the refusal did not take the
// other block's share.
TEST_F(Pool, DoubleFreeIsRefused) {
    PVOID a = PoolAlloc(pool_, 40);
    PVOID keep = PoolAlloc(pool_, 40);
    EXPECT_TRUE(PoolFree(pool_, a));
    EXPECT_FALSE(PoolFree(pool_, a));
    EXPECT_NE(PoolQueryError(pool_), 0);
    EXPECT_EQ(pool_->slots[0].blocks, 1);
    EXPECT_TRUE(PoolFree(pool_, keep));
}

// Slot counts are clamped to 1 to 256; segment sizes are rounded up to a multiple of 4 KB and
// clamped to 4 to 60. So {10, 5} gives 10 slots of 8 KB, and {300, 61} gives 256 of 60. A null
// pointer selects the defaults, 256 and 60.
TEST(PoolParams, AreRoundedAndClamped) {
    imaging_test::Environment env;
    struct Case {
        bool given;
        POOLPARAMS in;
        ULONG expected;  // slots | kb << 16
    };
    const Case cases[] = {
        {false, {}, 256 | 60u << 16},       {true, {0, 0}, 1 | 4u << 16},
        {true, {300, 61}, 256 | 60u << 16}, {true, {10, 5}, 10 | 8u << 16},
        {true, {1, 3}, 1 | 4u << 16},
    };
    for (const Case& c : cases) {
        HPOOL pool;
        ASSERT_EQ(PoolCreate(c.given ? &c.in : nullptr, &pool), 0);
        ULONG params = 0;
        EXPECT_TRUE(PoolQueryParams(pool, &params));
        EXPECT_EQ(params, c.expected) << c.in.slotCount << " " << c.in.segmentKB;
        EXPECT_TRUE(PoolDestroy(pool));
    }
}

TEST(PoolParams, SmallSegmentsBoundRequestsAndSlots) {
    imaging_test::Environment env;
    POOLPARAMS params{2, 4};
    HPOOL pool;
    ASSERT_EQ(PoolCreate(&params, &pool), 0);
    // A 4 KB segment offers 4096 - 64 = 4032 bytes. This request of 4025 needs 4033 with its
    // header; the 4024 below fills the segment exactly.
    EXPECT_EQ(PoolAlloc(pool, 4096 - 64 - 7), nullptr);
    EXPECT_EQ(PoolQueryError(pool), POOLERR_TOOLARGE);
    PVOID a = PoolAlloc(pool, 4096 - 64 - 8);
    PVOID b = PoolAlloc(pool, 2000);
    PVOID c = PoolAlloc(pool, 2000);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr) << "two blocks of 2008 bytes share the second segment";
    // The second segment has 4032 - 2 * 2008 = 16 bytes left and both slots are taken, so the
    // error is a full pool, not a request too large.
    EXPECT_EQ(PoolAlloc(pool, 100), nullptr);
    EXPECT_EQ(PoolQueryError(pool), POOLERR_FULL);
    EXPECT_TRUE(PoolDestroy(pool));
}

TEST_F(Pool, ThreadsAllocateAndFreeTogether) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread appends only to its own element, so the lists
    // need no lock.
    std::vector<std::vector<PVOID>> kept(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &kept] {
            for (int i = 0; i < kRounds; ++i) {
                ULONG size = 16 + static_cast<ULONG>((t * 131 + i * 17) % 500);
                auto* p = static_cast<BYTE*>(PoolAlloc(pool_, size));
                // A failed allocation ends the thread early and shows up below as a short list.
                if (p == nullptr) return;
                std::memset(p, t + 1, size);
                if (i % 3 == 0) {
                    PoolFree(pool_, p);
                } else {
                    kept[t].push_back(p);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<PVOID> distinct;
    for (int t = 0; t < kThreads; ++t) {
        // Rounds divisible by 3 free their block at once: 100 of 300, so each thread keeps 200.
        EXPECT_EQ(kept[t].size(), static_cast<std::size_t>(kRounds - (kRounds + 2) / 3));
        for (PVOID p : kept[t]) {
            distinct.insert(p);
            ULONG size = PoolBlockSize(p);
            auto* bytes = static_cast<BYTE*>(p);
            // The first and last bytes must still carry the owner's mark; another thread's block
            // overlapping either end would have changed them.
            EXPECT_EQ(bytes[0], t + 1);
            EXPECT_EQ(bytes[size - 1], t + 1);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads) * kept[0].size());
    for (auto& v : kept)
        for (PVOID p : v) EXPECT_TRUE(PoolFree(pool_, p));
    // Also catches a free that failed inside a thread, where the result is not checked, because
    // its block would keep a segment alive.
    EXPECT_EQ(Segments(), 0);
}

}  // namespace
