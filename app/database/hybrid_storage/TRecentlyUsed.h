// Cached objects by key in the order of their last use: finding one, adding
// one and taking the least recently used are constant time (a hash of list
// places; a use moves the entry to the front without a search). The values
// are the caller's: taking one out hands it back.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TRECENTLYUSED_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TRECENTLYUSED_H

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Value>
class TRecentlyUsed {
public:
    // The value of key, now the most recently used; null when absent.
    Value *Use(const Key &key)
    {
        auto found = Places.find(key);
        if (found == Places.end())
            return nullptr;
        Order.splice(Order.begin(), Order, found->second);
        return &found->second->second;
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
    bool Empty() const { return Order.empty(); }
    std::size_t Size() const { return Order.size(); }
    // Removes the least recently used entry and hands its value back.
    Value TakeOldest()
    {
        Value value = std::move(Order.back().second);
        Places.erase(Order.back().first);
        Order.pop_back();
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
        return taken;
    }
    std::vector<Value> TakeAll()
    {
        return TakeIf([](const Value &) { return true; });
    }

private:
    std::list<std::pair<Key, Value>> Order;  // most recently used first
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator> Places;
};

#endif
