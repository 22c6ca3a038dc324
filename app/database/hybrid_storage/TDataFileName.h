// Names of the binary data files: directory "/" measurement "_" version "_"
// collection "_" entity ".bin". Every name part is percent-encoded ('/',
// '%', '_', NUL and a leading '.') so that any measurement name records,
// two data specs never share a file, and the parts of a name can be told
// apart again (the prefix of one measurement and version is unambiguous).
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TDATAFILENAME_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TDATAFILENAME_H

#include <string>

class TDataSpec;

class TDataFileName {
public:
    static constexpr const char *Extension = ".bin";

    // Reversible: Unescape(Escape(x)) == x for every text.
    static std::string Escape(const std::string &part);
    static std::string Unescape(const std::string &part);
    // The file's name inside its directory.
    static std::string Of(const TDataSpec &spec);
    // The full path.
    static std::string Of(const std::string &directory, const TDataSpec &spec);
    // What the names of every file of one measurement and version begin with.
    static std::string Prefix(const std::string &measurement, const std::string &version);

    // The longest file name the directory's file system takes; NAME_MAX when
    // it cannot be asked (the directory is made only when storage starts).
    static long NameLimit(const std::string &directory);
    // Whether the spec's file name fits in the directory: the file system
    // refuses a longer one, and every sample of the spec would be lost.
    static bool Fits(const std::string &directory, const TDataSpec &spec);
    // Whether a measurement name leaves room for the rest of its file names
    // with the longest version and entity numbers and a one-letter
    // collection, so that a definition is refused before it is stored
    // rather than losing every sample of its runs.
    static bool MeasurementNameFits(const std::string &directory, const std::string &name);
};

#endif
