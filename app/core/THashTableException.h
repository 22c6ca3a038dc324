#ifndef CV2APP_CORE_THASHTABLEEXCEPTION_H
#define CV2APP_CORE_THASHTABLEEXCEPTION_H

#include <stdexcept>

// A lookup of a key that is not in a THashTable.
class THashTableException : public std::runtime_error {
public:
    THashTableException() : std::runtime_error("Key not found in hash table.") {}
};

#endif
