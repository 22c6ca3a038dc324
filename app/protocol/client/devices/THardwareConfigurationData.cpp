/*
 * Writes a hardware configuration as one line of debug text; the numeric lists rely on the stream
 * operators of core/ListPrinters.h.
 */
#include "protocol/client/devices/THardwareConfigurationData.h"

#include "core/ListPrinters.h"

std::ostream &operator<<(std::ostream &out, const THardwareConfigurationData &data)
{
    out << "M(" << data.Mask << ") DC(" << data.DcMask << ") C(" << data.Channels << ") O(" << data.Offsets
        << ") S(" << data.Scales << ") X(";
    // Brackets keep the rows apart, so their lengths can be told from the text.
    for (const std::vector<double> &row : data.Matrix)
        out << "[" << row << "]";
    out << ") T(";
    // A blank follows each type, the last one included: "T(A B )".
    for (const std::string &type : data.ProbeTypes)
        out << type << " ";
    return out << ") TSR(" << data.TransientSampleRate << ") PO(" << data.ProbeOffsets << ") PS("
               << data.ProbeScales << ") TOL(" << data.TransientOffsetsLow << ") TOH(" << data.TransientOffsetsHigh
               << ") TS(" << data.TransientScales << ") TFL(" << data.TransientFrequencyLow << ") TFH("
               << data.TransientFrequencyHigh << ")";
}
