#include "core/TLog.h"

#include <atomic>
#include <cstdint>
#include <string>

// Read by every thread that logs, set by the main thread.
static std::atomic<ILogger *> Root{nullptr};
// Counts publications: a logger found under an earlier root is not used.
static std::atomic<unsigned> RootGeneration{0};

namespace {

// The loggers a thread found last, by the address of their name. Every log
// statement looks its logger up, so the shared table's lock and its string
// compares are paid once per name and thread. A name's text is compared as
// well: an address may hold another name later (a name built at run time).
struct TFoundLogger {
    const char *Key = nullptr;
    unsigned Generation = 0;
    ILogger *Logger = nullptr;
    std::string Name;
};
const std::size_t FoundSlots = 64;
thread_local TFoundLogger Found[FoundSlots];

TFoundLogger &SlotOf(const char *name)
{
    const auto address = reinterpret_cast<std::uintptr_t>(name);
    return Found[(address ^ (address >> 6)) % FoundSlots];
}

}  // namespace

const char *const TLog::Reset = "\033[0;39m";

const char *TLog::Prefix(Level level)
{
    switch (level) {
    case DEBUG: return "\033[0;39m";
    case INFO: return "\033[34m";
    case WARN: return "\033[36m";
    case ERROR: return "\033[35m";
    case FATAL: return "\033[31m";
    }
    return "\033[0;39m";
}

std::string TLog::Frame(Level level, const std::string &text)
{
    return std::string(Prefix(level)) + text + Reset;
}

std::string TLog::Outside(const std::string &text)
{
    const std::size_t Head = 64;
    std::string shown = text.size() > OutsideWhole ? text.substr(0, Head) : text;
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    if (text.size() > OutsideWhole)
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

bool TLog::IsEnabled(ILogger *logger, Level level)
{
    if (logger == nullptr)
        return false;
    switch (level) {
    case DEBUG: return logger->IsDebugEnabled();
    case INFO: return logger->IsInfoEnabled();
    case WARN: return logger->IsWarnEnabled();
    case ERROR: return logger->IsErrorEnabled();
    case FATAL: return logger->IsFatalEnabled();
    }
    return false;
}

void TLog::Write(ILogger *logger, Level level, const std::string &text)
{
    if (logger == nullptr)
        return;
    const std::string framed = Frame(level, text);
    switch (level) {
    case DEBUG: logger->Debug(framed.c_str()); break;
    case INFO: logger->Info(framed.c_str()); break;
    case WARN: logger->Warn(framed.c_str()); break;
    case ERROR: logger->Error(framed.c_str()); break;
    case FATAL: logger->Fatal(framed.c_str()); break;
    }
}

ILogger *TLog::Find(const char *loggerName)
{
    // The generation first: a root published after it was read is found
    // under the old number and looked up again next time.
    const unsigned generation = RootGeneration.load(std::memory_order_acquire);
    ILogger *root = Root.load();
    if (root == nullptr || loggerName == nullptr)
        return root == nullptr ? nullptr : root->GetLogger(loggerName);
    TFoundLogger &slot = SlotOf(loggerName);
    if (slot.Key == loggerName && slot.Generation == generation && slot.Name == loggerName)
        return slot.Logger;
    ILogger *logger = root->GetLogger(loggerName);
    slot.Key = loggerName;
    slot.Generation = generation;
    slot.Logger = logger;
    slot.Name = loggerName;
    return logger;
}

void TLog::Publish(ILogger *root)
{
    Root.store(root);
    RootGeneration.fetch_add(1, std::memory_order_release);
}
