// One command_set document: while it is parsed, the top-level consumer
// that reads user, measurement and description through small nested
// states and creates one command per command element; afterwards it runs
// the commands in document order until the first failure, wrapped in the
// command_set_result reply, and is their execution context.
//
// Text of its own elements is joined from every run the parser delivers;
// user name, secret, measurement name and version are refused past the
// field limit.
// The reply never echoes the secret. A caller may vouch for the user
// (SetTrustedUser); the document's user element then changes nothing.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TCOMMANDSET_H
#define CV2APP_PROTOCOL_SERVER_XML_TCOMMANDSET_H

#include <string>
#include <vector>

#include "core/ISaxParserConsumer.h"
#include "core/IStateContext.h"
#include "core/TSpooledBytes.h"
#include "protocol/server/xml/ICommand.h"
#include "protocol/server/xml/IExecutionContext.h"

class TCommandSet : public ISaxParserConsumer, public IStateContext, public ICommand, public IExecutionContext {
public:
    static constexpr const char *LoggerName = "cv2app.protocol.server.xml.commands.command_set";
    static const std::string COMMAND_SET;
    static const std::string COMMAND;
    static const std::string DESCRIPTION;
    static const std::string USER;
    static const std::string MEASUREMENT;
    static const std::string COMMAND_ATTRIBUTE_TYPE;

    // The states read the set's elements; they hold no data, exist once and
    // are shared by every command set and thread.
    class TStateDescription;
    class TStateUser;
    class TStateMeasurement;
    class TStateOverflow;

    explicit TCommandSet(unsigned maxCommands = 256, unsigned long long maxFieldBytes = 65536);
    ~TCommandSet() override;
    TCommandSet(const TCommandSet &) = delete;
    TCommandSet &operator=(const TCommandSet &) = delete;

    // ISaxParserConsumer: the top level.
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) override;

    // IStateContext
    ISaxParserConsumer *Instance() override;
    ICommand *CurrentCommand() override;
    ISaxParserConsumer *CommandInstance() override;

    // ICommand: runs the commands; a set without commands succeeds.
    bool Execute(IExecutionContext *context) override;
    const std::string &GetDescription() const override { return DescriptionText; }

    // IExecutionContext
    const char *GetUser() override { return UserName.c_str(); }
    const char *GetSecret() override { return UserSecret.c_str(); }
    const char *GetMeasurementName() override { return MeasurementName.c_str(); }
    const char *GetMeasurementVersion() override { return MeasurementVersion.c_str(); }
    // None for a set the application runs for a user it vouches for (a
    // measurement start): its reply is carried inside another reply, where
    // bytes after the closing tag have no place.
    TSpooledBytes *GetBinaryDataObject() override { return Trusted ? nullptr : &BinaryDataObject; }
    IResponse *GetResponseInterface() override { return ResponseSink; }
    void GetTimeWindow(TTimeWindowData &window) override { window = TimeWindow; }
    void SetTimeWindow(const TTimeWindowData &window) override { TimeWindow = window; }
    const char *GetPeerAddress() override { return PeerAddress.c_str(); }
    bool IsUserTrusted() override { return Trusted; }

    void SetResponseInterface(IResponse *response) { ResponseSink = response; }
    void SetDescription(const std::string &text) { DescriptionText = text; }
    // Ignored while the user is trusted.
    void SetUser(const std::string &name);
    void SetSecret(const std::string &secret);
    void SetMeasurementName(const std::string &name) { MeasurementName = name; }
    void SetMeasurementVersion(const std::string &version) { MeasurementVersion = version; }
    void SetPeerAddress(const std::string &address) { PeerAddress = address; }
    // The user the caller vouches for, until Clear.
    void SetTrustedUser(const std::string &name);
    // True when the document held more commands than allowed; none runs.
    bool HasTooManyCommands() const { return TooManyCommands; }
    // At the end of the user element, before any command: a user whose
    // secret is wrong stops the parse at the next command's start, so the
    // rest of the document costs nothing.
    void UserRead();
    // True when the parse stopped at the first command of a refused user;
    // no command is made or run.
    bool IsRefused() const { return StoppedAtCommand; }
    // The whole reply to a refused user whose parse stopped at a command:
    // that command's refusal, as its own check writes it.
    void WriteRefusal();
    unsigned GetMaxCommands() const { return MaxCommands; }
    // Longest user name, secret, measurement name or version.
    unsigned long long GetMaxFieldBytes() const { return MaxFieldBytes; }
    std::size_t GetCommandCount() const { return Commands.size(); }

    void ResetContext();
    // Empties the bytes sent after the reply and closes their spool file;
    // the next spool goes to the data directory as configured now.
    void ClearBinaryData();
    void DeleteCommand(ICommand *command);
    // Deletes the commands and resets the identity, the peer address and
    // the text being joined; description, byte buffer and time window stay.
    void Clear();

    ICommand *CreateCommand(const char **attributes, ISaxParserConsumer *&consumer);
    static void GetTypeAttribute(const char **attributes, std::string &type);
    void BuildReplyHeader(std::string &text);
    void BuildReplyTrailer(std::string &text);

    // The text the states are joining, for the states only.
    void BeginText();
    void AppendText(const char *text, int length);
    // False when no run arrived since BeginText.
    bool TakeText(std::string &text);
    std::size_t JoinedTextLength() const { return JoinedText.size(); }

private:
    std::vector<ICommand *> Commands;
    std::string DescriptionText = "No description available";
    IResponse *ResponseSink = nullptr;
    std::string UserName;
    std::string UserSecret;
    std::string MeasurementName;
    std::string MeasurementVersion;
    TSpooledBytes BinaryDataObject;
    TTimeWindowData TimeWindow;
    std::string PeerAddress;
    bool Trusted = false;
    unsigned MaxCommands;
    unsigned long long MaxFieldBytes;
    bool TooManyCommands = false;
    bool Refused = false;
    bool StoppedAtCommand = false;
    std::string RefusedCommand;
    // The consumer face of the newest command when it reads its own elements.
    ISaxParserConsumer *SelfConsumingCommand = nullptr;
    std::string JoinedText;
    bool HasJoinedText = false;
};

#endif
