// Folds repeated log lines of one kind: the first Shown lines of a kind in
// a minute are written as they come, the rest are counted, and once that
// minute is over one line stands for them all: the last of them with
// "... and N more like it in the last minute" (plain ASCII: the log is
// not sure to be written in UTF-8). A storm of short connections
// so writes a handful of lines, not thousands.
#ifndef CV2APP_CORE_TLOGFOLD_H
#define CV2APP_CORE_TLOGFOLD_H

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TLogFold {
public:
    using TTime = std::chrono::steady_clock::time_point;
    using TClock = std::function<TTime()>;
    static constexpr unsigned Shown = 5;
    static constexpr std::chrono::minutes Window{1};

    TLogFold();

    // The lines to write now for this line of the kind: the summary of the
    // kind's last minute when it is over, then the line itself unless it is
    // folded.
    std::vector<std::string> Take(const std::string &kind, const std::string &line);
    // The summaries of every kind whose minute is over (or of all, when
    // flushing at the end).
    std::vector<std::string> Due(bool all = false);

    // Test hook.
    void SetClock(TClock clock);
    // "1,993".
    static std::string Grouped(unsigned long long count);

private:
    struct TKind {
        TTime Start;
        unsigned Written = 0;
        unsigned long long Folded = 0;
        std::string Last;
    };
    // The summary of the kind's folded lines, and a fresh minute.
    void Close(TKind &kind, TTime now, std::vector<std::string> &lines);

    std::mutex Lock;
    TClock Clock;
    std::map<std::string, TKind> Kinds;
};

#endif
