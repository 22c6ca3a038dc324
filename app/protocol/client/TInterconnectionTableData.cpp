/*
 * Prints the table with its matrix broken into rows for reading.
 */
#include "protocol/client/TInterconnectionTableData.h"

#include "core/ListPrinters.h"

std::ostream &operator<<(std::ostream &out, const TInterconnectionTableData &table)
{
    out << "ITD:[Mask(" << table.ChannelMask << "), DcMask(" << table.DcMask << "), Channels(" << table.Channels
        << "), Offsets(" << table.Offsets << "), Matrix:\n";
    // An empty matrix without channels gives 0, but the loop and its modulo then never run.
    std::size_t perRow = table.Channels > 0 ? static_cast<std::size_t>(table.Channels) : table.Matrix.size();
    for (std::size_t i = 0; i < table.Matrix.size(); ++i) {
        out << table.Matrix[i] << '\t';
        // The second test ends an incomplete last row.
        if ((i + 1) % perRow == 0 || i + 1 == table.Matrix.size())
            out << '\n';
    }
    return out << ']';
}
