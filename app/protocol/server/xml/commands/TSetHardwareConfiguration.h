// set_hardware_configuration: the input configuration of the measuring
// channels (mask, channel count, offsets, scales, matrix, probe types,
// couplings, transient sample rate), completed with the instrument probe
// values stored in the security database, handed to a new probe change
// supervisor on the "probe" handler in place of the previous one. The
// supervisor, not the command, writes to the daemon and the devices.
//
// Indexes of the request (offset, scale, probe type and coupling ids,
// matrix rows and columns) are unsigned; one of MaximumIndex or more
// ("-1" among them) fails the command with 50 and grows no list.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETHARDWARECONFIGURATION_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETHARDWARECONFIGURATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/client/devices/THardwareConfigurationData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TSetHardwareConfiguration : public ABaseFunctionHashCommand<TSetHardwareConfiguration> {
public:
    static const int CommandId = 24;
    static constexpr int FailureCode = 50; // UNABLE_TO_SET_UP_REQUESTED_HARDWARE_CONFIGURATION
    static constexpr uint32_t MaximumIndex = 64;
    static constexpr int DefaultProbeChangeTimeout = 2000;

    // The set bits of the mask's hexadecimal digits, each character alone
    // (a character that is no digit counts 0).
    static int CountMaskChannels(const std::string &mask);
    // Bit i for coupling i (1 = DC), lowercase hexadecimal padded with "0"
    // to the mask's length.
    static std::string BuildDcMask(const std::vector<int32_t> &couplings, const std::string &mask);

    void SetMask(const char *text, int length);
    void SetChannels(const char *text, int length);
    void SetOffsetIndex(const char *text, int length) { SetIndex(OffsetIndex, text, length); }
    void SetOffset(const char *text, int length);
    void SetScaleIndex(const char *text, int length) { SetIndex(ScaleIndex, text, length); }
    void SetScale(const char *text, int length);
    void SetMatrixRow(const char *text, int length) { SetIndex(MatrixRow, text, length); }
    void SetMatrixColumn(const char *text, int length) { SetIndex(MatrixColumn, text, length); }
    void SetMatrixValue(const char *text, int length);
    void SetProbeTypeIndex(const char *text, int length) { SetIndex(ProbeTypeIndex, text, length); }
    void SetProbeType(const char *text, int length);
    void SetCouplingIndex(const char *text, int length) { SetIndex(CouplingIndex, text, length); }
    void SetCoupling(const char *text, int length);
    void SetTransientSampleRate(const char *text, int length);
    void SetProbeChangeTimeout(const char *text, int length);

    // The record as it stands (after Process: as handed to the supervisor).
    const THardwareConfigurationData &GetConfiguration() const { return Configuration; }

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    void SetIndex(uint32_t &index, const char *text, int length);
    // False (and the request marked refused) for an index out of range.
    bool Acceptable(uint32_t index);
    void LoadInstrumentProbeValues();
    void LoadInstrumentProbeList(const char *name, std::vector<double> &values);
    bool InstallProbeChangeHandlee();

    THardwareConfigurationData Configuration;
    uint32_t OffsetIndex = 0;
    uint32_t ScaleIndex = 0;
    uint32_t MatrixRow = 0;
    uint32_t MatrixColumn = 0;
    uint32_t ProbeTypeIndex = 0;
    uint32_t CouplingIndex = 0;
    std::vector<std::vector<double>> Matrix;
    std::vector<int32_t> Couplings;
    int32_t ProbeChangeTimeout = DefaultProbeChangeTimeout;
    bool IndexRefused = false;
};

template <>
const TFunctionHashTable<TSetHardwareConfiguration>::TEntry TFunctionHashTable<TSetHardwareConfiguration>::Table[];

#endif
