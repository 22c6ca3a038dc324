/*
 * Builds pieces of the reply as strings and writes nothing itself. Head and Tail open and close a
 * command element around the result line of Outcome or FailedCommand, while Refusal spells out its
 * own narrower layout.
 */
#include "protocol/server/xml/TCommandReply.h"

#include "database/optimized_sqlite/TXmlText.h"

std::string TCommandReply::Head(const std::string &type)
{
    return "  <command type='" + XmlEscaped(type) + "'>\n    <result>\n";
}

std::string TCommandReply::Tail()
{
    return "    </result>\n  </command>\n";
}

std::string TCommandReply::Failure(int spaces, const std::string &message)
{
    // The cast would turn a negative count into a huge size, so spaces must be zero or more.
    return std::string(static_cast<std::string::size_type>(spaces), ' ') + "<failure>" + XmlEscaped(message) +
           "</failure>\n";
}

std::string TCommandReply::NumberedFailure(int code, const std::string &text)
{
    return "      <failure id='" + std::to_string(code) + "'>" + XmlEscaped(text) + "</failure>\n";
}

std::string TCommandReply::Refusal(const std::string &type, const std::string &message)
{
    return " <command type='" + XmlEscaped(type) + "'>\n   <result>\n     <failure>" + XmlEscaped(message) +
           "</failure>\n   </result>\n </command>\n";
}

std::string TCommandReply::FailedCommand(const std::string &type, const std::string &message)
{
    return Head(type) + Failure(6, message) + Tail();
}

std::string TCommandReply::Outcome(const std::string &type, bool success, int spaces, const std::string &message)
{
    // The message is used only here; on success it is dropped.
    if (!success)
        return Head(type) + Failure(spaces, message) + Tail();
    return Head(type) + std::string(static_cast<std::string::size_type>(spaces), ' ') + "<success/>\n" + Tail();
}
