/*
 * Builds a complete registry in a temporary directory and runs XML documents against it. The
 * constructor writes a configuration file, loads it into the process-wide TConfiguration, then
 * sets up the databases and the error texts, in that order. Documents then go through either a
 * fresh protocol object for each run or one shared object, and the reply is gathered in a string.
 * Helpers wrap commands in a login and check a reply with xmllint.
 */
#include "TProtocolFixture.h"

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

#include "configuration/TConfiguration.h"
#include "core/TStringResponse.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

// Directory is declared before both folders, so it already exists when they are derived from it.
// An empty name means the test directory itself.
TProtocolFixture::TProtocolFixture(const TSetup &setup)
    : SecurityFolder(setup.SecurityFolder.empty() ? Directory.Directory() : Directory.Path(setup.SecurityFolder)),
      MeasurementFolder(setup.MeasurementFolder.empty() ? Directory.Directory()
                                                        : Directory.Path(setup.MeasurementFolder))
{
    const std::string scripts = PQ_DEFAULT_SCRIPTS_DIR;
    // For the test directory itself mkdir merely fails because it exists, and the result is not
    // looked at. One level is created, so a nested name would need its parent first.
    mkdir(SecurityFolder.c_str(), 0700);
    mkdir(MeasurementFolder.c_str(), 0700);
    std::string dataChain;
    if (!setup.FileStorage.empty())
        dataChain += "<file_storage>" + Directory.Path(setup.FileStorage) + "</file_storage>";
    // Inserted as it stands, so the test passes a whole XML element here and not a bare value.
    dataChain += setup.BufferingLayer;
    WriteFile(Directory.Path("configuration.xml"),
              "<cv2app><clients><zavi><socket_path>" + Directory.Path("no_daemon") +
                  "</socket_path></zavi><database><data><path>" + Directory.Path("data.db") +
                  "</path>" + dataChain + "</data><security>" + SecurityPath() + "</security><measurement>" +
                  MeasurementPath() + "</measurement><security_defaults><security_script>" +
                  scripts + "/default_security.sql</security_script><data_script>" + scripts +
                  "/default_data.sql</data_script><administrator><name>" + Administrator + "</name><secret>" +
                  AdministratorSecret + "</secret></administrator></security_defaults></database></clients>"
                  "<language><error>english</error></language><limits><command_set><max_bytes>33554432</max_bytes>"
                  "<max_commands>256</max_commands></command_set></limits></cv2app>");
    TConfiguration *configuration = TConfiguration::Instance();
    // ADD_FAILURE marks the test as failed but does not leave the constructor, so the set-up steps
    // below still run.
    if (!configuration->LoadValues(Directory.Path("configuration.xml").c_str()))
        ADD_FAILURE() << "configuration not loaded";
    configuration->SetupDatabases();
    configuration->SetupErrorMessages();
}

TProtocolFixture::~TProtocolFixture()
{
    // The shared protocol goes first, while the log capture and the temporary directory still
    // exist.
    Shared.reset();
}

IDataProtocol &TProtocolFixture::Protocol()
{
    // Made on first use and then kept, so whatever the protocol object holds carries over from one
    // document to the next.
    if (!Shared) {
        TXmlDataProtocolFactory factory;
        Shared.reset(factory.CreateDataProtocol());
    }
    return *Shared;
}

std::string TProtocolFixture::Run(const std::string &document, bool *result, const std::string &peer,
                                  const char *trustedUser)
{
    TXmlDataProtocolFactory factory;
    std::unique_ptr<IDataProtocol> protocol(factory.CreateDataProtocol());
    return RunOn(*protocol, document, result, peer, trustedUser);
}

std::string TProtocolFixture::RunOn(IDataProtocol &protocol, const std::string &document, bool *result,
                                    const std::string &peer, const char *trustedUser)
{
    std::string reply;
    // The response writes into reply, which therefore has to outlive the Process call.
    TStringResponse response(&reply);
    const bool outcome = protocol.Process(document, &response, peer, trustedUser);
    if (result != nullptr)
        *result = outcome;
    return reply;
}

std::string TProtocolFixture::AsAdministrator(const std::string &commands)
{
    return As(Administrator, AdministratorSecret, commands);
}

std::string TProtocolFixture::As(const std::string &user, const std::string &secret, const std::string &commands)
{
    // Nothing is escaped here: a name or secret with XML special characters must be passed already
    // escaped.
    return "<command_set><user><name>" + user + "</name><secret>" + secret + "</secret></user>" + commands +
           "</command_set>";
}

ISecurityDatabase *TProtocolFixture::Security()
{
    return TConfiguration::Instance()->GetSecurityDatabase();
}

std::string TProtocolFixture::SecurityPath() const
{
    return SecurityFolder + "/security.db";
}

std::string TProtocolFixture::MeasurementPath() const
{
    return MeasurementFolder + "/measurement.db";
}

std::string TProtocolFixture::XmlLint(const std::string &reply)
{
    const std::string end = "</command_set_result>";
    const std::string::size_type at = reply.find(end);
    // Cuts behind the closing tag, since binary bytes may follow the XML. A reply without that tag
    // is checked whole.
    const std::string document = at == std::string::npos ? reply : reply.substr(0, at + end.size());
    const std::string file = Directory.Path("reply.xml");
    WriteFile(file, document);
    // popen reads standard output only, so the error stream, where xmllint complains, is joined to
    // it.
    const std::string command = "xmllint --noout " + file + " 2>&1";
    std::string said;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "xmllint could not be started";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    const int status = pclose(pipe);
    // An empty answer means well-formed, so a failure without output needs a text of its own.
    if (status != 0 && said.empty())
        said = "xmllint failed";
    return said;
}
