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

}  // namespace
