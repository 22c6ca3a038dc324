// String-keyed table, keys compared byte by byte. Safe for lookups from any
// thread while another thread registers (the handler table is read by every
// thread, also while the main thread clears it at shutdown).
#ifndef CV2APP_CORE_THASHTABLE_H
#define CV2APP_CORE_THASHTABLE_H

#include <map>
#include <mutex>
#include <string>

#include "core/THashTableException.h"

template <class Value>
class THashTable {
public:
    // One value per key: a second insert replaces the first.
    void Insert(const std::string &key, const Value &value)
    {
        std::lock_guard<std::mutex> hold(Lock);
        Entries[key] = value;
    }

    // Throws THashTableException for a key that is not there.
    Value Lookup(const std::string &key) const
    {
        std::lock_guard<std::mutex> hold(Lock);
        auto found = Entries.find(key);
        if (found == Entries.end())
            throw THashTableException();
        return found->second;
    }

private:
    mutable std::mutex Lock;
    std::map<std::string, Value> Entries;
};

#endif
