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

#include <string>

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
        Path += "/";
        Path += name;
        Call(Path + "^", nullptr, 0);
        for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
            const char *value = attributes[i + 1];
            Call(Path + "@" + attributes[i], value, static_cast<int>(std::strlen(value)));
        }
    }

    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        FlushText();
        Call(Path + "$", nullptr, 0);
        std::string::size_type last = Path.rfind('/');
        Path.erase(last == std::string::npos ? 0 : last);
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

    void Call(const std::string &key, const char *text, int length)
    {
        typename TFunctionHashTable<T>::TFunction handler = TFunctionHashTable<T>::Find(key);
        if (handler != nullptr)
            (Object->*handler)(text, length);
    }

    T *Object;
    std::string Path;
    std::string Text;
    bool HasText = false;
};

#endif
