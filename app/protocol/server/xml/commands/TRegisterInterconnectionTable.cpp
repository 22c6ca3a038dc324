/*
 * Collects an interconnection table from the request and sends it to the daemon. Each value
 * element works in two steps: its attributes set the current position, then its text is stored
 * there. The matrix grows in TemporaryMatrix, because its size is not known in advance, and
 * Flatten copies it into Table before sending. A bad index is remembered in Fault, and Process
 * refuses the request because of it.
 */
#include "protocol/server/xml/commands/TRegisterInterconnectionTable.h"

#include <memory>

#include "core/ListPrinters.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/server/xml/commands/TIndexAttribute.h"

template <>
const TFunctionHashTable<TRegisterInterconnectionTable>::TEntry
    TFunctionHashTable<TRegisterInterconnectionTable>::Table[] = {
        {"/command/description", &TRegisterInterconnectionTable::SetDescription},
        {"/command/mask", &TRegisterInterconnectionTable::SetMask},
        {"/command/dc_mask", &TRegisterInterconnectionTable::SetDcMask},
        {"/command/channels", &TRegisterInterconnectionTable::SetChannels},
        {"/command/offsets/value@id", &TRegisterInterconnectionTable::SetOffsetIndex},
        {"/command/offsets/value", &TRegisterInterconnectionTable::SetOffset},
        {"/command/matrix/value@row", &TRegisterInterconnectionTable::SetMatrixRow},
        {"/command/matrix/value@col", &TRegisterInterconnectionTable::SetMatrixColumn},
        {"/command/matrix/value", &TRegisterInterconnectionTable::SetMatrixValue},
        {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.register_interconnection_table";
const int GenericIECDaemonError = 14;

void LogIndex(const char *what, int index)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << what << index; });
}
}

void TRegisterInterconnectionTable::SetMask(const char *text, int length)
{
    Table.ChannelMask.assign(text, static_cast<std::string::size_type>(length));
}

void TRegisterInterconnectionTable::SetDcMask(const char *text, int length)
{
    Table.DcMask.assign(text, static_cast<std::string::size_type>(length));
}

void TRegisterInterconnectionTable::SetChannels(const char *text, int length)
{
    // Taken from the request as it is; it is not compared with the number of offsets or the size
    // of the matrix.
    TextToInt(text, length, &Table.Channels);
}

void TRegisterInterconnectionTable::SetOffsetIndex(const char *text, int length)
{
    // A refused id leaves CurrentOffset at its former value. The text that follows is still stored
    // there, but Fault keeps the table from being sent.
    if (TIndexAttribute::Read(text, length, CurrentOffset, "Invalid offset id", Fault))
        LogIndex("OffsetIndex: ", CurrentOffset);
}

void TRegisterInterconnectionTable::SetOffset(const char *text, int length)
{
    const std::size_t index = static_cast<std::size_t>(CurrentOffset);
    // Offsets may come in any order, and gaps are filled with 0.0: id 3 as the first one makes
    // four entries, 0 to 2 being 0.0. A smaller id later does not shrink the list.
    if (Table.Offsets.size() <= index)
        Table.Offsets.resize(index + 1, 0.0);
    // The address is taken after the resize, which may move the elements.
    TextToDouble(text, length, &Table.Offsets[index]);
}

void TRegisterInterconnectionTable::SetMatrixRow(const char *text, int length)
{
    if (TIndexAttribute::Read(text, length, CurrentRow, "Invalid matrix row", Fault))
        LogIndex("MatrixRowIndex: ", CurrentRow);
}

void TRegisterInterconnectionTable::SetMatrixColumn(const char *text, int length)
{
    if (TIndexAttribute::Read(text, length, CurrentColumn, "Invalid matrix column", Fault))
        LogIndex("MatrixColumnIndex: ", CurrentColumn);
}

void TRegisterInterconnectionTable::SetMatrixValue(const char *text, int length)
{
    const std::size_t row = static_cast<std::size_t>(CurrentRow);
    const std::size_t column = static_cast<std::size_t>(CurrentColumn);
    // Each row grows on its own: a first value at row 1, column 2 leaves row 0 empty and gives row
    // 1 three entries, the first two 0.0.
    if (TemporaryMatrix.size() <= row)
        TemporaryMatrix.resize(row + 1);
    if (TemporaryMatrix[row].size() <= column)
        TemporaryMatrix[row].resize(column + 1, 0.0);
    TextToDouble(text, length, &TemporaryMatrix[row][column]);
}

const TInterconnectionTableData &TRegisterInterconnectionTable::Flatten()
{
    // Cleared first, so that a second call gives the same matrix and does not append to it. Rows
    // {1, 2} and {3, 4} become 1, 2, 3, 4.
    Table.Matrix.clear();
    for (const std::vector<double> &row : TemporaryMatrix)
        Table.Matrix.insert(Table.Matrix.end(), row.begin(), row.end());
    return Table;
}

bool TRegisterInterconnectionTable::Process(IExecutionContext *, int &code, std::string &text)
{
    // Checked before a daemon client is created. Only the text is set; the code stays as the
    // caller preset it.
    if (!Fault.empty()) {
        text = Fault;
        return false;
    }
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << "Temporary matrix: ";
        for (const std::vector<double> &row : TemporaryMatrix)
            out << row << ' ';
    });
    // Must come before the log line and the write, as Table.Matrix is filled only here.
    Flatten();
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "Interconnection table: " << Table; });
    const bool written = daemon->WriteInterconnectionTable(Table);
    if (!written) {
        code = GenericIECDaemonError;
        // Fetched while the client still exists; it is released when this method returns.
        text = daemon->GetErrorString();
    }
    return written;
}

void TRegisterInterconnectionTable::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
