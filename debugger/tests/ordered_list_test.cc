/*
 * Checks a sorted list that takes its order from a caller's compare function, from creation
 * through insert, find, remove and walk. Each test creates its own list, so no elements pass
 * between tests. The keys helper turns a walk into a vector, so one comparison checks both content
 * and order.
 */
#include "debugger/engine/ordered_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
    int key;
    int payload;
};
int compareItems(const Item& a, const Item& b) {
    return a.key - b.key;
}

std::vector<int> keys(OrderedList<Item>& list) {
    std::vector<int> r;
    list.walk([&](Item& i) { r.push_back(i.key); });
    return r;
}

TEST(OrderedList, CreateNeedsACompareFunction) {
    EXPECT_EQ(OrderedList<Item>::create(nullptr), nullptr);
    EXPECT_NE(OrderedList<Item>::create(compareItems), nullptr);
}

TEST(OrderedList, KeepsAscendingOrderAndRefusesDuplicates) {
    auto list = OrderedList<Item>::create(compareItems);
    for (int k : {5, 1, 9, 3, 7}) ASSERT_NE(list->insert({k, k * 10}), nullptr);
    EXPECT_EQ(list->insert({3, 0}), nullptr);
    EXPECT_EQ(keys(*list), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_EQ(list->count(), 5u);
    ASSERT_NE(list->find({7, 0}), nullptr);
    // The probe carries payload 0, yet 70 comes back: only the key takes part in the comparison,
    // and find returns the stored element, not the probe.
    EXPECT_EQ(list->find({7, 0})->payload, 70);
    // 4 falls in the gap between 3 and 5, and 10 lies past the last key; both must miss.
    EXPECT_EQ(list->find({4, 0}), nullptr);
    EXPECT_EQ(list->find({10, 0}), nullptr);
}

TEST(OrderedList, RemoveTakesOnlyTheEqualElement) {
    auto list = OrderedList<Item>::create(compareItems);
    for (int k : {1, 2, 3}) list->insert({k, 0});
    list->remove({4, 0});
    list->remove({2, 0});
    list->remove({2, 0});
    EXPECT_EQ(keys(*list), (std::vector<int>{1, 3}));
    list->remove({1, 0});
    list->remove({3, 0});
    EXPECT_EQ(list->count(), 0u);
    // The list must still accept elements after its last one was removed.
    list->insert({8, 0});
    EXPECT_EQ(keys(*list), (std::vector<int>{8}));
}

TEST(OrderedList, SignedAndUnsignedKeysCompareByTheirOwnRules) {
    struct Line {
        long line;
    };
    auto lines = OrderedList<Line>::create(
        [](const Line& a, const Line& b) { return a.line < b.line ? -1 : a.line > b.line; });
    lines->insert({5});
    lines->insert({-2});
    std::vector<long> got;
    lines->walk([&](Line& l) { got.push_back(l.line); });
    EXPECT_EQ(got, (std::vector<long>{-2, 5}));
}

TEST(OrderedList, WalkFunctionMayQueryTheSameList) {
    auto list = OrderedList<Item>::create(compareItems);
    list->insert({1, 0});
    size_t seen = 0;
    list->walk([&](Item&) { seen = list->count(); });
    EXPECT_EQ(seen, 1u);
}

}  // namespace
