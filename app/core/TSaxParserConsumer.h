// Routes the SAX events of a document to member functions of one object of
// class T through the path keys of TFunctionHashTable<T>. The text of an
// element is handed over once, joined from every run the parser delivered
// (a line end or an entity reference splits a run): when a child element
// starts, and otherwise before the element's "$" key.
//
// At the end of the outermost element a consumer with a state context hands
// the parser back to the context's document-level consumer, so that the
// rest of a command set goes on where this command's element ended.
#ifndef CV2APP_CORE_TSAXPARSERCONSUMER_H
#define CV2APP_CORE_TSAXPARSERCONSUMER_H

#include <cstring>
#include <string>
#include <vector>

#include "core/ISaxParser.h"
#include "core/ISaxParserConsumer.h"
#include "core/IStateContext.h"
#include "core/TFunctionHashTable.h"

template <class T>
class TSaxParserConsumer : public ISaxParserConsumer {
public:
    TSaxParserConsumer(T *object, const char *path) : Object(object), Path(path) {}

    void StartElement(IStateContext *, ISaxParser *, const char *name, const char **attributes) override
    {
        FlushText();
        Lengths.push_back(Path.size());
        Path += '/';
        Path += name;
        CallWith("^", nullptr, 0);
        for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
            const char *value = attributes[i + 1];
            const std::string::size_type length = Path.size();
            Path += '@';
            Path += attributes[i];
            Call(Path, value, static_cast<int>(std::strlen(value)));
            Path.resize(length);
        }
    }

    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        FlushText();
        CallWith("$", nullptr, 0);
        // Elements opened before this consumer took over end only the
        // prefix it was given.
        if (!Lengths.empty()) {
            Path.resize(Lengths.back());
            Lengths.pop_back();
        } else {
            std::string::size_type last = Path.rfind('/');
            Path.erase(last == std::string::npos ? 0 : last);
        }
        if (Path.empty() && context != nullptr)
            parser->SetConsumer(context->Instance());
    }

    void CharacterData(IStateContext *, ISaxParser *, const char *text, int length) override
    {
        Text.append(text, static_cast<std::string::size_type>(length));
        HasText = true;
    }

    const std::string &GetPath() const { return Path; }

private:
    void FlushText()
    {
        if (!HasText)
            return;
        // Taken out first: a handler may not expect to see it again.
        std::string text;
        text.swap(Text);
        HasText = false;
        Call(Path, text.data(), static_cast<int>(text.size()));
    }

    // The key of the current path with a suffix, built in place: a copy of
    // the path per tag would cost as much as the depth.
    void CallWith(const char *suffix, const char *text, int length)
    {
        const std::string::size_type size = Path.size();
        Path += suffix;
        Call(Path, text, length);
        Path.resize(size);
    }

    void Call(const std::string &key, const char *text, int length)
    {
        typename TFunctionHashTable<T>::TFunction handler = TFunctionHashTable<T>::Find(key);
        if (handler != nullptr)
            (Object->*handler)(text, length);
    }

    T *Object;
    std::string Path;
    // The path's length before each element this consumer opened.
    std::vector<std::string::size_type> Lengths;
    std::string Text;
    bool HasText = false;
};

#endif
