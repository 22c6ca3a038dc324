// Event-driven XML parser over one whole document.
#ifndef CV2APP_CORE_ISAXPARSER_H
#define CV2APP_CORE_ISAXPARSER_H

#include <string>

class ISaxParserConsumer;
class IStateContext;

class ISaxParser {
public:
    virtual ~ISaxParser() = default;
    virtual bool Parse() = 0;
    // The reason and line of the last failed Parse.
    virtual std::string GetErrorString() = 0;
    // Elements open at this moment (the element itself counts in StartElement).
    virtual int GetDepth() = 0;
    virtual ISaxParserConsumer *SetConsumer(ISaxParserConsumer *consumer) = 0;
    virtual IStateContext *SetContext(IStateContext *context) = 0;
    // Takes the text up to its first NUL character.
    virtual void SetText(const std::string &text) = 0;
    // Makes the parser ready for another document; text, context, consumer
    // and depth stay.
    virtual void Reset() = 0;
    // Called by a consumer: no further event of this document reaches a
    // consumer, and Parse returns false.
    virtual void Stop() = 0;
    // Stop, for a reason of the document's: the error string gives it with
    // the line it stands on.
    virtual void Refuse(const std::string &reason) = 0;
};

#endif
