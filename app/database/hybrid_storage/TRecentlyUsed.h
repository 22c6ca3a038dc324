// Cached objects by key in the order of their last use: finding one, adding
// one and taking the least recently used are constant time (a hash of list
// places; a use moves the entry to the front without a search), and a
// caller that keeps the place of a key finds it again without hashing the
// key. The values are the caller's: taking one out hands it back.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TRECENTLYUSED_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TRECENTLYUSED_H

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Value>
class TRecentlyUsed {
    using TOrder = std::list<std::pair<Key, Value>>;

public:
    // Where a caller found a key, kept by the caller to find it again
    // without the hash of the key (a long file name, asked for again and
    // again): good until any entry is taken out.
    class TPlace {
        friend class TRecentlyUsed;
        typename TOrder::iterator Entry;
        unsigned long long Removals = ~0ULL;  // never a count: not found yet
    };

    // The value of key, now the most recently used; null when absent.
    Value *Use(const Key &key)
    {
        auto found = Places.find(key);
        if (found == Places.end())
            return nullptr;
        Order.splice(Order.begin(), Order, found->second);
        return &found->second->second;
    }
    // The same for a key whose place the caller keeps: the place is used
    // while nothing was taken out since it was noted, else it is noted anew.
    Value *Use(const Key &key, TPlace &place)
    {
        if (place.Removals != Removals) {
            auto found = Places.find(key);
            if (found == Places.end())
                return nullptr;
            place.Entry = found->second;
            place.Removals = Removals;
        }
        Order.splice(Order.begin(), Order, place.Entry);
        return &place.Entry->second;
    }
    // The value of key, its place in the order unchanged; null when absent.
    Value *Find(const Key &key)
    {
        auto found = Places.find(key);
        return found == Places.end() ? nullptr : &found->second->second;
    }
    // Adds a key that is not there yet as the most recently used.
    void Add(const Key &key, Value value)
    {
        Order.emplace_front(key, std::move(value));
        Places[key] = Order.begin();
    }
    void Add(const Key &key, Value value, TPlace &place)
    {
        Add(key, std::move(value));
        place.Entry = Order.begin();
        place.Removals = Removals;
    }
    bool Empty() const { return Order.empty(); }
    std::size_t Size() const { return Order.size(); }
    // Removes the least recently used entry and hands its value back.
    Value TakeOldest()
    {
        Value value = std::move(Order.back().second);
        Places.erase(Order.back().first);
        Order.pop_back();
        ++Removals;
        return value;
    }
    // Removes every entry whose value the test accepts; their values, most
    // recently used first.
    template <class Test>
    std::vector<Value> TakeIf(Test &&test)
    {
        std::vector<Value> taken;
        for (auto entry = Order.begin(); entry != Order.end();) {
            if (!test(entry->second)) {
                ++entry;
                continue;
            }
            taken.push_back(std::move(entry->second));
            Places.erase(entry->first);
            entry = Order.erase(entry);
        }
        if (!taken.empty())
            ++Removals;
        return taken;
    }
    std::vector<Value> TakeAll()
    {
        return TakeIf([](const Value &) { return true; });
    }

private:
    TOrder Order;  // most recently used first
    std::unordered_map<Key, typename TOrder::iterator> Places;
    // Entries taken out so far: a place noted at another count may be gone.
    unsigned long long Removals = 0;
};

#endif
