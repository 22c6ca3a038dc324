/*
 * Wraps one PCRE2 pattern, compiled in the constructor and freed in the destructor, and keeps the
 * captured groups of the latest Search as copied strings. Search discards the previous result
 * first; Matched, Matches and GetMatch then read the new one. No match is an ordinary false, while
 * compile and match errors are thrown as TException.
 */
#include "core/pcre/TPcre.h"

// Must come before pcre2.h, which uses it to map its generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

static pcre2_code *AsCode(void *code)
{
    return static_cast<pcre2_code *>(code);
}

static std::string ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char *>(buffer);
}

TPcre::TPcre(const std::string &expression) : Expression(expression)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), 0,
                         &error, &offset, nullptr);
    if (Code == nullptr)
        throw TException("regular expression does not compile at offset " + std::to_string(offset) +
                         ": " + ErrorText(error));
}

TPcre::~TPcre()
{
    pcre2_code_free(AsCode(Code));
}

bool TPcre::Search(const std::string &text)
{
    Found = false;
    Groups.clear();
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(AsCode(Code), nullptr), &pcre2_match_data_free);
    if (!data)
        throw TException("no memory for the match of a regular expression");
    const int result = pcre2_match(AsCode(Code), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   0, 0, data.get(), nullptr);
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    if (result < 0)
        throw TException("regular expression search failed: " + ErrorText(result));
    // The match data is made for the pattern, so it always has room for
    // every group and result counts the whole match plus the groups up to
    // the highest one that was set.
    const PCRE2_SIZE *vector = pcre2_get_ovector_pointer(data.get());
    // Pair 0 is the whole match, so groups start at 1. An unset group is stored as an empty string
    // to keep later positions right: (a)(b)?(c) on "ac" gives result 4 and the groups "a", "",
    // "c". Unset groups at the end are left out: (a)(b)? on "a" gives result 2 and one group.
    for (int group = 1; group < result; ++group) {
        const PCRE2_SIZE start = vector[2 * group];
        const PCRE2_SIZE end = vector[2 * group + 1];
        if (start == PCRE2_UNSET || end < start)
            Groups.emplace_back();
        else
            Groups.emplace_back(text, start, end - start);
    }
    Found = true;
    return true;
}

bool TPcre::Matched() const
{
    return Found;
}

int TPcre::Matches() const
{
    return static_cast<int>(Groups.size());
}

std::string TPcre::GetMatch(int pos) const
{
    // Positions count from 0, so 0 is the first captured group and not the whole match.
    if (pos < 0 || pos >= Matches())
        throw TException("no captured group " + std::to_string(pos) + " in the last match of " +
                         Expression);
    return Groups[static_cast<std::size_t>(pos)];
}
