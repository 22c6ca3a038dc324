// A small dictionary of text keys and values in one heap block, handed
// around as one pointer and released with one free. Layout (32-bit integers,
// native byte order): total size (8 when empty), count, then per item its
// size (4 + key length + 1 + value length + 1), the key with its NUL and the
// value with its NUL, in insertion order. Keys compare byte-wise and occur
// once. Adding and removing move the block, so every operation takes the
// address of the holder's pointer; value pointers stay valid until then.
#pragma once

typedef char *KeyedCollection;

int Collection_New(KeyedCollection *collection);  // 0
// The new count; a key already present shows a popup and adds nothing.
int Collection_AddItem(KeyedCollection *collection, const char *key, const char *value);
const char *Collection_ReadItem(KeyedCollection *collection, const char *key);  // "" when unknown
long Collection_ReadInteger(KeyedCollection *collection, const char *key);       // strtol, 0 without digits
const char *Collection_ReadIndex(KeyedCollection *collection, int index);       // from 1; "" out of range
const char *Collection_ReadKey(KeyedCollection *collection, int index);         // its key, as ReadIndex
int Collection_RemoveItem(KeyedCollection *collection, const char *key);        // the new count
int Collection_Counts(KeyedCollection *collection);                             // 0 for a null address

// Copies a rich-text template to the output file with every "$name$"
// replaced by the collection's value for the name. With the fixed-width flag
// values keep the template's column width: short ones are padded (a name
// starting with ">" takes the previous field's shortfall as padding), long
// ones use the blanks behind the field and are cut at the next text. A name
// starting with "<" is never padded or cut.
void ProtokollImRichTextFormat(int fixedWidth, const char *templatePath, const char *outputPath,
                               KeyedCollection collection);
