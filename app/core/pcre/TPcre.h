// A Perl-compatible regular expression over PCRE2, with the calls the
// application makes of one: compile a pattern without options, search it
// anywhere in a text, and read the captured groups by number.
// Group numbers count from 0 for the first parenthesised group, so
// GetMatch(0) is what "(...)" number 1 captured.
#ifndef CV2APP_CORE_PCRE_TPCRE_H
#define CV2APP_CORE_PCRE_TPCRE_H

#include <stdexcept>
#include <string>
#include <vector>

class TPcre {
public:
    // A pattern that does not compile, a group number outside the last match,
    // or a search that the engine had to abandon.
    class TException : public std::runtime_error {
    public:
        explicit TException(const std::string &what) : std::runtime_error(what) {}
    };

    // Compiles the pattern with no option flags; throws TException with the
    // engine's reason and the offset of the fault when it does not compile.
    explicit TPcre(const std::string &expression);
    ~TPcre();
    TPcre(const TPcre &) = delete;
    TPcre &operator=(const TPcre &) = delete;

    // True when the pattern occurs somewhere in the text (embedded NUL bytes
    // included). Replaces the groups of the previous search.
    bool Search(const std::string &text);
    // True when the last search found the pattern.
    bool Matched() const;
    // The number of groups of the last match up to the highest one that took
    // part in it; optional groups after it are not counted.
    int Matches() const;
    // The text of group pos; empty for a group inside the count that took no
    // part. Throws TException for pos outside 0 to Matches() - 1.
    std::string GetMatch(int pos) const;

    const std::string &GetExpression() const { return Expression; }

private:
    std::string Expression;
    void *Code = nullptr;  // pcre2_code_8, kept out of the header
    bool Found = false;
    // Captured groups of the last successful search; unset ones are empty.
    std::vector<std::string> Groups;
};

#endif
