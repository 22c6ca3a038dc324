/*
 * Gathers the remarks of one thread into a single log line. Standing points to the innermost
 * collector of the thread; each one saves its predecessor in Outer and puts it back at its end.
 * Collectors must therefore end on the thread that made them, in reverse order.
 */
#include "core/TDocumentRemarks.h"

namespace {

thread_local TDocumentRemarks *Standing = nullptr;

}  // namespace

TDocumentRemarks::TDocumentRemarks(const std::string &source) : Outer(Standing), Source(source)
{
    Standing = this;
}

TDocumentRemarks::~TDocumentRemarks()
{
    Standing = Outer;
    if (Logger == nullptr)
        return;
    TLog::To(Logger, Level, [&](std::ostream &out) {
        out << First;
        // Three remarks give the first text followed by "(and 2 more remarks on the document",
        // with the source if there is one.
        if (More > 0)
            out << " (and " << More << " more remarks on the document" << (Source.empty() ? "" : " from ") << Source
                << ")";
    });
}

void TDocumentRemarks::Note(const char *logger, TLog::Level level, const std::string &text)
{
    // A remark quotes the document (an element's name): a long one is cut.
    TDocumentRemarks *remarks = Standing;
    if (remarks == nullptr) {
        TLog::To(logger, level,
                 [&](std::ostream &out) { out << (text.size() > TLog::OutsideWhole ? TLog::Outside(text) : text); });
        return;
    }
    // A null Logger means nothing is noted yet. Later remarks lose their text and logger but can
    // still raise the level.
    if (remarks->Logger == nullptr) {
        remarks->Logger = logger;
        remarks->First = text.size() > TLog::OutsideWhole ? TLog::Outside(text) : text;
    } else {
        ++remarks->More;
    }
    if (level > remarks->Level)
        remarks->Level = level;
}
