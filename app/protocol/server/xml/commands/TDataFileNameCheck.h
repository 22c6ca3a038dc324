// Measurement, collection and entity names become the names of the file
// storage's data files. A name the file system cannot take would have every
// sample dropped after the command reported success, so the commands that
// carry such names refuse them before anything is stored or started.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TDATAFILENAMECHECK_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TDATAFILENAMECHECK_H

#include <string>

class TDataSpec;

class TDataFileNameCheck {
public:
    // The failure text for a measurement name that leaves no room for its
    // data file names; empty when it fits or no file storage is configured.
    static std::string Measurement(const std::string &name);
    // The same for the data file of one stored capability.
    static std::string Capability(const TDataSpec &spec);
};

#endif
