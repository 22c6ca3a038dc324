// The path keys of one handler class T and their member functions. Each
// module that parses with TSaxParserConsumer<T> defines the rows:
//
//   template <> const TFunctionHashTable<TFoo>::TEntry TFunctionHashTable<TFoo>::Table[] = {
//       {"/command/description", &TFoo::SetDescription},
//       {nullptr, nullptr},
//   };
//
// A key is an element path ("/a/b"), followed by "^" for the element's
// start, "@name" for one of its attributes, "$" for its end, or nothing for
// its text. The rows are searched in order; the first equal key wins.
#ifndef CV2APP_CORE_TFUNCTIONHASHTABLE_H
#define CV2APP_CORE_TFUNCTIONHASHTABLE_H

#include <cstring>
#include <string>

template <class T>
class TFunctionHashTable {
public:
    typedef void (T::*TFunction)(const char *text, int length);

    struct TEntry {
        const char *Key;
        TFunction Handler;
    };

    static const TEntry Table[];

    // The handler of a key, null when no row has it.
    static TFunction Find(const std::string &key)
    {
        for (const TEntry *row = Table; row->Key != nullptr; ++row)
            if (key == row->Key)
                return row->Handler;
        return nullptr;
    }
};

#endif
