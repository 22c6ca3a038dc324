/*
 * Checks names against the length the file system allows in the configured storage directory and
 * words the refusal; an empty result means the name may be used.
 */
#include "protocol/server/xml/commands/TDataFileNameCheck.h"

#include "configuration/TConfiguration.h"
#include "database/hybrid_storage/TDataFileName.h"
#include "protocol/client/TCapabilityDataIdentity.h"

namespace {

const std::string &StorageDirectory()
{
    return TConfiguration::Instance()->GetValues().Clients.Databases.FileStoragePath;
}

// The limit is asked for per directory, not fixed, and is needed here only once a name has failed.
std::string Limit(const std::string &directory)
{
    return std::to_string(TDataFileName::NameLimit(directory));
}

}  // namespace

std::string TDataFileNameCheck::Measurement(const std::string &name)
{
    const std::string &directory = StorageDirectory();
    if (directory.empty() || TDataFileName::MeasurementNameFits(directory, name))
        return std::string();
    return "Measurement name too long: its data file names would pass the file system limit of " +
           Limit(directory) + " bytes";
}

std::string TDataFileNameCheck::Capability(const TDataSpec &spec)
{
    const std::string &directory = StorageDirectory();
    // The empty directory is tested first, so no name is measured when there is no file storage.
    if (directory.empty() || TDataFileName::Fits(directory, spec))
        return std::string();
    return "measurement and collection names too long: the data file name would be " +
           std::to_string(TDataFileName::Of(spec).size()) + " bytes, the file system limit is " +
           Limit(directory);
}
