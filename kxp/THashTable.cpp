// Sorted vector rather than a map: nodes carry few attributes and the
// records read them by position.
#include "THashTable.h"

#include <algorithm>

namespace {

bool NameBefore(const std::pair<std::string, std::string> &entry, const std::string &name)
{
    // std::string compares as unsigned bytes, which is the order we promise.
    return entry.first < name;
}

} // namespace

void THashTable::Insert(const std::string &name, const std::string &value)
{
    auto at = std::lower_bound(entries.begin(), entries.end(), name, NameBefore);
    if (at != entries.end() && at->first == name)
        return;
    entries.insert(at, {name, value});
}

const std::string &THashTable::Get(const std::string &name) const
{
    auto at = std::lower_bound(entries.begin(), entries.end(), name, NameBefore);
    if (at == entries.end() || at->first != name)
        throw THashTableException("Key not found in hash table.");
    return at->second;
}

const std::string &THashTable::GetName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        throw THashTableException("Index too big.");
    return entries[static_cast<size_t>(index)].first;
}

int THashTable::GetCount() const
{
    return static_cast<int>(entries.size());
}
