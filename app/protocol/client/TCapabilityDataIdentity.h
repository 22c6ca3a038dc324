// Identity of one capability's data (class TDataSpec): its row id and
// where it was measured.
#ifndef CV2APP_PROTOCOL_CLIENT_TCAPABILITYDATAIDENTITY_H
#define CV2APP_PROTOCOL_CLIENT_TCAPABILITYDATAIDENTITY_H

#include <cstdint>
#include <ostream>
#include <string>

// Names the data either by row id or by measurement, version, collection and entity; whatever a
// constructor is not given keeps its default.
class TDataSpec {
public:
    TDataSpec() = default;
    // Explicit, so that a plain number does not silently turn into an identity.
    explicit TDataSpec(int32_t capabilityId) : CapabilityId(capabilityId) {}
    TDataSpec(const std::string &measurement, const std::string &version)
        : Measurement(measurement), Version(version)
    {
    }
    TDataSpec(const std::string &measurement, const std::string &version, const std::string &collection,
              const std::string &entity)
        : Measurement(measurement), Version(version), Collection(collection), Entity(entity)
    {
    }
    TDataSpec(const std::string &measurement, const std::string &version, const std::string &collection,
              const std::string &entity, int32_t capabilityId)
        : CapabilityId(capabilityId), Measurement(measurement), Version(version), Collection(collection),
          Entity(entity)
    {
    }

    // Stays 0 when only the names are given.
    int32_t CapabilityId = 0;
    std::string Measurement;
    std::string Version;
    std::string Collection;
    // A string here, whereas TCapabilityData holds the entity as an integer; both start at -1.
    std::string Entity = "-1";
};

// "spec[ci(0), m(), v(), co(), en(-1)]"
std::ostream &operator<<(std::ostream &out, const TDataSpec &spec);

#endif
