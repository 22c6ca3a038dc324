// The cache order of the file storage's descriptors and selectors: a use
// moves an entry to the front, eviction takes the least recently used, and
// entries taken out by a test leave the order of the rest as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/hybrid_storage/TRecentlyUsed.h"

namespace {

// Takes every entry, oldest first: the order the cache holds.
std::vector<int> Oldest(TRecentlyUsed<std::string, int> &cache)
{
    std::vector<int> order;
    while (!cache.Empty())
        order.push_back(cache.TakeOldest());
    return order;
}

TEST(RecentlyUsed, EvictionFollowsTheLastUseNotTheInsertion)
{
    const struct {
        const char *name;
        std::vector<std::string> used;  // keys used after adding a, b, c, d
        std::vector<int> oldestFirst;
    } cases[] = {
        {"no use", {}, {1, 2, 3, 4}},
        {"the oldest used", {"a"}, {2, 3, 4, 1}},
        {"a middle one used twice", {"b", "b"}, {1, 3, 4, 2}},
        {"every one used in reverse", {"d", "c", "b", "a"}, {4, 3, 2, 1}},
        {"a missing key changes nothing", {"x"}, {1, 2, 3, 4}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        TRecentlyUsed<std::string, int> cache;
        cache.Add("a", 1);
        cache.Add("b", 2);
        cache.Add("c", 3);
        cache.Add("d", 4);
        for (const std::string &key : item.used) {
            int *value = cache.Use(key);
            if (key == "x")
                EXPECT_EQ(value, nullptr);
            else
                ASSERT_NE(value, nullptr);
        }
        EXPECT_EQ(Oldest(cache), item.oldestFirst);
    }
}

TEST(RecentlyUsed, TakenEntriesAreGoneAndTheRestKeepTheirOrder)
{
    TRecentlyUsed<std::string, int> cache;
    for (int i = 1; i <= 6; ++i)
        cache.Add(std::to_string(i), i);
    cache.Use("2");
    const std::vector<int> even = cache.TakeIf([](int value) { return value % 2 == 0; });
    EXPECT_EQ(even, (std::vector<int>{2, 6, 4})) << "most recently used first";
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Use("4"), nullptr);
    cache.Add("4", 40);  // a key taken out can come back
    EXPECT_EQ(Oldest(cache), (std::vector<int>{1, 3, 5, 40}));
    EXPECT_TRUE(cache.TakeAll().empty());
}

// A kept place finds its entry as the key does, moves it to the front the
// same way, and is looked up anew once any entry was taken out (its own
// entry among them).
TEST(RecentlyUsed, AKeptPlaceFindsItsEntryUntilAnEntryIsTakenOut)
{
    using TCache = TRecentlyUsed<std::string, int>;
    TCache cache;
    TCache::TPlace a, b, x;
    cache.Add("a", 1, a);
    cache.Add("b", 2);
    cache.Add("c", 3);
    ASSERT_NE(cache.Use("b", b), nullptr);  // noted on its first use
    EXPECT_EQ(cache.Use("x", x), nullptr);
    EXPECT_EQ(*cache.Use("a", a), 1);
    cache.Add("d", 4);
    EXPECT_EQ(*cache.Use("b", b), 2);
    EXPECT_EQ(Oldest(cache), (std::vector<int>{3, 1, 4, 2})) << "a place moves its entry as a key does";

    for (int i = 1; i <= 4; ++i)
        cache.Add(std::string(1, static_cast<char>('a' + i - 1)), i);
    ASSERT_NE(cache.Use("a", a), nullptr);
    ASSERT_NE(cache.Use("b", b), nullptr);
    EXPECT_EQ(cache.TakeIf([](int value) { return value == 1; }), (std::vector<int>{1}));
    EXPECT_EQ(cache.Use("a", a), nullptr) << "its entry was taken out";
    EXPECT_EQ(*cache.Use("b", b), 2) << "found again by its key";
    cache.Add("a", 10, a);
    EXPECT_EQ(cache.TakeOldest(), 3);
    EXPECT_EQ(*cache.Use("a", a), 10);
    EXPECT_EQ(*cache.Use("b", b), 2);
    EXPECT_EQ(Oldest(cache), (std::vector<int>{4, 10, 2}));
}

}  // namespace
