// The daemon's interconnection table: which channels are measured (a
// hexadecimal mask text), their DC mask, the number of measurement channels,
// one offset per selected channel and the matrix row by row.
#ifndef CV2APP_PROTOCOL_CLIENT_TINTERCONNECTIONTABLEDATA_H
#define CV2APP_PROTOCOL_CLIENT_TINTERCONNECTIONTABLEDATA_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class TInterconnectionTableData {
public:
    std::string ChannelMask;
    std::string DcMask;
    int32_t Channels = 0;
    std::vector<double> Offsets;
    std::vector<double> Matrix;
};

// "ITD:[Mask(..), DcMask(..), Channels(..), Offsets(o o ), Matrix:\n" then
// the matrix in rows of Channels values ("\t" after each value, "\n" after
// each row), then "]". With no channel count the matrix is one row.
std::ostream &operator<<(std::ostream &out, const TInterconnectionTableData &table);

#endif
