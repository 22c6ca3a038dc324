// A registry with a real security database on a temporary file, built
// from the project's default scripts with the administrator "chief", the
// error texts, and a way to run documents through the XML protocol.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TESTS_TPROTOCOLFIXTURE_H
#define CV2APP_PROTOCOL_SERVER_XML_TESTS_TPROTOCOLFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TRegistryLogCapture.h"
#include "TTestDirectory.h"
#include "configuration/TCommandSetLimits.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/IDataProtocol.h"

class ISecurityDatabase;

class TProtocolFixture : public ::testing::Test {
protected:
    static constexpr const char *Administrator = "chief";
    static constexpr const char *AdministratorSecret = "Chief-Secret";

    // What may differ from the plain set-up: the data directory of a file
    // storage and the buffering layer's element inside the data database
    // (folders relative to the test directory, empty for none), and
    // subfolders of the security and measurement databases, which a test
    // can take away under them.
    struct TSetup {
        std::string FileStorage;
        std::string BufferingLayer;
        std::string SecurityFolder;
        std::string MeasurementFolder;
    };

    explicit TProtocolFixture(const TSetup &setup = TSetup());
    ~TProtocolFixture() override;

    // The reply to one document through a protocol of the configured kind.
    std::string Run(const std::string &document, bool *result = nullptr, const std::string &peer = "",
                    const char *trustedUser = nullptr);
    // The same protocol object for several documents.
    IDataProtocol &Protocol();
    std::string RunOn(IDataProtocol &protocol, const std::string &document, bool *result = nullptr,
                      const std::string &peer = "", const char *trustedUser = nullptr);
    // A command set of the administrator around the commands.
    static std::string AsAdministrator(const std::string &commands);
    static std::string As(const std::string &user, const std::string &secret, const std::string &commands);
    ISecurityDatabase *Security();
    std::string SecurityPath() const;
    std::string MeasurementPath() const;
    // xmllint's verdict on the reply without the bytes after its closing tag:
    // empty when it is well-formed, else what xmllint said.
    std::string XmlLint(const std::string &reply);

    TRegistryLogCapture Log;
    TTestDirectory Directory;

private:
    std::string SecurityFolder;
    std::string MeasurementFolder;
    std::unique_ptr<IDataProtocol> Shared;
};

#endif
