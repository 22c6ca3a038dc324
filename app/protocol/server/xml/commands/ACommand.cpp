#include "protocol/server/xml/commands/ACommand.h"

#include <cstring>

#include "configuration/TConfiguration.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "core/TDocumentRemarks.h"
#include "core/TLog.h"

const char *const ACommand::DESCRIPTION = "description";

namespace {
const char *const DescriptionLogger = "protocol.server.xml.a_command";
const char *const DiagnosticLogger = "cv2app.protocol.server.xml.commands.diagnostic";
}

ACommand::ACommand() : CommandNames(TConfiguration::Instance()->GetCommand()) {}

void ACommand::AppendDescription(const char *text, int length)
{
    if (DescriptionComplete) {
        Description.clear();
        DescriptionComplete = false;
    }
    Description.append(text, static_cast<std::string::size_type>(length));
}

void ACommand::LogError(const char *logger, const std::string &text)
{
    // Mostly a remark on the document (an element where none belongs): one
    // line for the request, however many the document holds.
    TDocumentRemarks::Note(logger, TLog::ERROR, text);
}

void ACommand::Diagnostic(const char *signature)
{
    // Standard output belongs to whoever started the application; what a
    // client's document makes the parser do is only worth a debug line.
    TLog::To(DiagnosticLogger, TLog::DEBUG, [&](std::ostream &out) { out << signature; });
}

ACommand::TStateDescription *ACommand::TStateDescription::Instance()
{
    static TStateDescription state;
    return &state;
}

void ACommand::TStateDescription::StartElement(IStateContext *, ISaxParser *, const char *, const char **)
{
    LogError(DescriptionLogger, "Unexpected...");
}

void ACommand::TStateDescription::EndElement(IStateContext *context, ISaxParser *parser, const char *name)
{
    if (std::strcmp(name, DESCRIPTION) != 0) {
        LogError(DescriptionLogger, "Unexpected...");
        return;
    }
    if (ACommand *command = dynamic_cast<ACommand *>(context->CurrentCommand()))
        command->EndDescription();
    parser->SetConsumer(context->CommandInstance());
}

void ACommand::TStateDescription::CharacterData(IStateContext *context, ISaxParser *, const char *text, int length)
{
    if (ACommand *command = dynamic_cast<ACommand *>(context->CurrentCommand()))
        command->AppendDescription(text, length);
}
