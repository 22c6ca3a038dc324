// Attribute table of a node: name to value, kept ordered by name in byte
// order so that positions follow the names, not the document. The first
// value inserted under a name wins.
#ifndef THASHTABLE_H
#define THASHTABLE_H

#include <string>
#include <utility>
#include <vector>

#include "THashTableException.h"

class THashTable
{
public:
    void Insert(const std::string &name, const std::string &value);
    // Both throw THashTableException when the name or position is missing.
    const std::string &Get(const std::string &name) const;
    const std::string &GetName(int index) const;
    int GetCount() const;

private:
    std::vector<std::pair<std::string, std::string>> entries;
};

#endif
