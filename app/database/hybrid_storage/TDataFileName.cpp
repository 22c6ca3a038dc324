/*
 * Builds data file names from the parts of a data spec and turns an encoded part back into its
 * text. Escape leaves no bare '_' inside a part, so the separators added by Prefix and Of are the
 * only ones in a name. The length checks measure that same encoded name, not the raw text.
 */
#include "database/hybrid_storage/TDataFileName.h"

#include <unistd.h>

#include <climits>

#include "protocol/client/TCapabilityDataIdentity.h"

namespace {

bool MustEscape(char c, bool first)
{
    // '%' is included because a literal "%2F" in a name would otherwise decode to "/".
    return c == '/' || c == '%' || c == '_' || c == '\0' || (first && c == '.');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string TDataFileName::Escape(const std::string &part)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(part[i]);
        if (MustEscape(part[i], i == 0)) {
            escaped += '%';
            escaped += digits[c >> 4];
            escaped += digits[c & 0x0f];
        } else {
            escaped += part[i];
        }
    }
    return escaped;
}

std::string TDataFileName::Unescape(const std::string &part)
{
    std::string text;
    text.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        // An incomplete or non-hex escape is not an error: its '%' is copied as it stands.
        if (part[i] == '%' && i + 2 < part.size()) {
            int high = HexValue(part[i + 1]), low = HexValue(part[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, which is '/'.
                text += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        text += part[i];
    }
    return text;
}

std::string TDataFileName::Of(const TDataSpec &spec)
{
    return Prefix(spec.Measurement, spec.Version) + Escape(spec.Collection) + "_" + Escape(spec.Entity) + Extension;
}

std::string TDataFileName::Of(const std::string &directory, const TDataSpec &spec)
{
    return directory + "/" + Of(spec);
}

std::string TDataFileName::Prefix(const std::string &measurement, const std::string &version)
{
    return Escape(measurement) + "_" + Escape(version) + "_";
}

long TDataFileName::NameLimit(const std::string &directory)
{
    const long limit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 both on failure and when there is no limit.
    return limit > 0 ? limit : NAME_MAX;
}

bool TDataFileName::Fits(const std::string &directory, const TDataSpec &spec)
{
    return static_cast<long>(Of(spec).size()) <= NameLimit(directory);
}

// The other parts take 29 bytes, so a limit of 255 leaves 226 for the escaped name, where each '_'
// costs three. A longer collection name can still fail Fits.
bool TDataFileName::MeasurementNameFits(const std::string &directory, const std::string &name)
{
    // Entities are 32-bit numbers; version numbers count definitions and
    // stay far below the largest of them.
    return Fits(directory, TDataSpec(name, "2147483647", "c", "-2147483648"));
}
