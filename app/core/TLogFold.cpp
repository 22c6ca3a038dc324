/*
 * Limits repeated log lines per kind and returns the lines to write instead of writing them. Take
 * and Due share the table of kinds under one lock, and both end a kind's minute through Close. No
 * timer runs here, so a pending summary appears only when one of them is called.
 */
#include "core/TLogFold.h"

constexpr std::chrono::minutes TLogFold::Window;

TLogFold::TLogFold() : Clock(&std::chrono::steady_clock::now) {}

void TLogFold::SetClock(TClock clock)
{
    std::lock_guard<std::mutex> hold(Lock);
    Clock = std::move(clock);
}

std::string TLogFold::Grouped(unsigned long long count)
{
    std::string digits = std::to_string(count);
    // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
    // 1,234,567.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The caller holds Lock. A single folded line is written unchanged; with three folded, the last
// one stands for "2 more".
void TLogFold::Close(TKind &kind, TTime now, std::vector<std::string> &lines)
{
    if (kind.Folded == 1)
        lines.push_back(kind.Last);
    else if (kind.Folded > 1)
        lines.push_back(kind.Last + " ... and " + Grouped(kind.Folded - 1) + " more like it in the last minute");
    kind.Start = now;
    kind.Written = 0;
    kind.Folded = 0;
    kind.Last.clear();
}

std::vector<std::string> TLogFold::Take(const std::string &name, const std::string &line)
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> hold(Lock);
    const TTime now = Clock();
    auto found = Kinds.find(name);
    if (found == Kinds.end())
        found = Kinds.emplace(name, TKind{now, 0, 0, std::string()}).first;
    TKind &kind = found->second;
    // Closing comes first, so the old summary precedes the new line, which then counts as the
    // first of the fresh minute.
    if (now - kind.Start >= Window)
        Close(kind, now, lines);
    if (kind.Written < Shown) {
        ++kind.Written;
        lines.push_back(line);
    } else {
        ++kind.Folded;
        kind.Last = line;
    }
    return lines;
}

std::vector<std::string> TLogFold::Due(bool all)
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> hold(Lock);
    const TTime now = Clock();
    for (auto it = Kinds.begin(); it != Kinds.end();) {
        if (all || now - it->second.Start >= Window) {
            Close(it->second, now, lines);
            // A quiet kind takes no room.
            it = Kinds.erase(it);
        } else {
            ++it;
        }
    }
    return lines;
}
