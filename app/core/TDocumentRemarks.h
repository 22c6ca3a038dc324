// What one request's document makes its parse remark on (an unexpected or
// unknown element): however many such places the document holds, one log
// line. While a TDocumentRemarks stands on a thread, Note keeps the first
// remark and counts the rest; its end writes the first with the count, at
// the highest level noted. Without one (a document parsed outside a
// request) Note writes at once.
#ifndef CV2APP_CORE_TDOCUMENTREMARKS_H
#define CV2APP_CORE_TDOCUMENTREMARKS_H

#include <string>

#include "core/TLog.h"

class TDocumentRemarks {
public:
    // source: where the document came from ("127.0.0.1"), empty when it
    // came from nowhere outside.
    explicit TDocumentRemarks(const std::string &source);
    ~TDocumentRemarks();
    TDocumentRemarks(const TDocumentRemarks &) = delete;
    TDocumentRemarks &operator=(const TDocumentRemarks &) = delete;

    static void Note(const char *logger, TLog::Level level, const std::string &text);

private:
    TDocumentRemarks *Outer;
    std::string Source;
    const char *Logger = nullptr;
    TLog::Level Level = TLog::DEBUG;
    std::string First;
    unsigned long long More = 0;
};

#endif
