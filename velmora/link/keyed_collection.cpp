// Lookups scan the items from the first; a report holds a few hundred.
#include "keyed_collection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"

namespace {

// Items follow strings of any length and so start at unaligned addresses; memcpy reads the integer
// without an aligned access.
std::int32_t read32(const char *p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void write32(char *p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

// Lookups that find nothing return this static text, so callers get a readable string and never
// null. Neither it nor a found value may be freed.
const char kEmpty[] = "";

// Calls visit(item, key, value) for each item until it returns true; the item found or null.
template <typename Visit>
char *find_item(KeyedCollection block, Visit visit) {
  // A null block reads as an empty collection.
  if (!block) return nullptr;
  std::int32_t count = read32(block + 4);
  char *item = block + 8;
  for (std::int32_t i = 0; i < count; i++) {
    const char *key = item + 4;
    const char *value = key + std::strlen(key) + 1;
    if (visit(i, key, value)) return item;
    // The stored size leads to the next item. "A" with "12" takes 4 + 2 + 3 = 9 bytes, so as the
    // first item it starts at 8 and the next one at 17.
    item += read32(item);
  }
  return nullptr;
}

char *find_key(KeyedCollection block, const char *key) {
  return find_item(block, [key](int, const char *k, const char *) { return std::strcmp(k, key) == 0; });
}

const char *value_of(char *item) {
  const char *key = item + 4;
  return key + std::strlen(key) + 1;
}

// The item at an index from 1, or null.
char *item_at(KeyedCollection *collection, int index) {
  if (!collection) return nullptr;
  // Positions count from 0 inside and from 1 outside, so an index of 0, below 0 or above the count
  // matches no item.
  return find_item(*collection, [index](int i, const char *, const char *) { return i + 1 == index; });
}

}  // namespace

// The old pointer is overwritten without being freed, so a block still in use must be released
// first. If malloc fails, the collection is null and the result is still 0.
int Collection_New(KeyedCollection *collection) {
  char *block = static_cast<char *>(std::malloc(8));
  if (block) {
    write32(block, 8);
    write32(block + 4, 0);
  }
  *collection = block;
  return 0;
}

int Collection_Counts(KeyedCollection *collection) {
  return collection && *collection ? read32(*collection + 4) : 0;
}

// Neither key nor value may point into this collection's own block, because realloc can move it
// before they are copied. An unchanged count tells the caller that nothing was added.
int Collection_AddItem(KeyedCollection *collection, const char *key, const char *value) {
  if (!collection || !*collection || !key) return Collection_Counts(collection);
  if (!value) value = "";
  if (find_key(*collection, key)) {
    MessagePopup("Fehler", "Schl\xFCssel bereits vorhanden!");
    return Collection_Counts(collection);
  }
  size_t keyLength = std::strlen(key), valueLength = std::strlen(value);
  std::int32_t itemSize = static_cast<std::int32_t>(4 + keyLength + 1 + valueLength + 1);
  std::int32_t total = read32(*collection);
  char *block = static_cast<char *>(std::realloc(*collection, static_cast<size_t>(total) + itemSize));
  // The header has not been touched yet, so after a failed realloc the old block is still complete
  // and still the caller's.
  if (!block) return Collection_Counts(collection);
  char *item = block + total;
  write32(item, itemSize);
  std::memcpy(item + 4, key, keyLength + 1);
  std::memcpy(item + 4 + keyLength + 1, value, valueLength + 1);
  write32(block, total + itemSize);
  write32(block + 4, read32(block + 4) + 1);
  *collection = block;
  return read32(block + 4);
}

const char *Collection_ReadItem(KeyedCollection *collection, const char *key) {
  char *item = collection && key ? find_key(*collection, key) : nullptr;
  return item ? value_of(item) : kEmpty;
}

// An unknown key reads as "" and gives 0, the same as a stored "0".
long Collection_ReadInteger(KeyedCollection *collection, const char *key) {
  return std::strtol(Collection_ReadItem(collection, key), nullptr, 10);
}

const char *Collection_ReadIndex(KeyedCollection *collection, int index) {
  char *item = item_at(collection, index);
  return item ? value_of(item) : kEmpty;
}

const char *Collection_ReadKey(KeyedCollection *collection, int index) {
  char *item = item_at(collection, index);
  return item ? item + 4 : kEmpty;
}

int Collection_RemoveItem(KeyedCollection *collection, const char *key) {
  char *item = collection && key ? find_key(*collection, key) : nullptr;
  if (!item) return Collection_Counts(collection);
  char *block = *collection;
  std::int32_t total = read32(block), itemSize = read32(item);
  char *next = item + itemSize;
  // The regions can overlap, hence memmove. With items of 9 and 11 bytes the total is 28; removing
  // the first moves 11 bytes from 17 to 8 and leaves 19. For the last item the length is 0.
  std::memmove(item, next, static_cast<size_t>(block + total - next));
  // The header is corrected before the block shrinks. The new total is at least the 8 header
  // bytes, so realloc is not asked for size 0.
  write32(block, total - itemSize);
  write32(block + 4, read32(block + 4) - 1);
  // Shrinking cannot move the data away; a refused shrink keeps the larger block.
  if (char *smaller = static_cast<char *>(std::realloc(block, static_cast<size_t>(total - itemSize))))
    *collection = smaller;
  // Read through the holder's pointer, since realloc may have moved the block.
  return read32(*collection + 4);
}
