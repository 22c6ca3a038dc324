// Layout of a prepared export item: one evaluation of a set's "data" record
// becomes one prot_datastruct of the protocol object, with its name, axis
// texts, time span and value columns. The graph-data preparations fill a
// private preparation record; its arrays pass to the datastruct.
#pragma once

#include <cstdint>

struct InfoBuffer;
struct ProtocolObject;

// Day-profile selectors of PROTOCOL_Prepare (others: -1).
enum { kExportDayMaximum = 0, kExportDayMinimum = 1, kExportDayMean = 2 };

// indexes: the item's three evaluation indexes; dayFlags: seven flags (1 =
// the day takes part) for the day profile (code 17). 0 with one datastruct
// appended and *object set, -1 when nothing was added (index beyond the
// record's entries, a preparation that failed, a code without layout or a
// full protocol object).
int PROTOCOL_Prepare(int prep, InfoBuffer *data, const uint16_t *indexes, const int16_t *dayFlags, int selector,
                     ProtocolObject **object);
// The phasor, the day bars and the feeder bars: 0 (also when refused, as
// their callers expect); whether a datastruct was added shows in the object.
int PROTOCOL_prepPhasor(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object);
int PROTOCOL_prepDayBar(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object);
int PROTOCOL_prepAbgangBar(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object);

// The bracketed unit label ("[" and the message) of a file type in the
// table of PROTOCOL_Prepare (0), the day bars (1) or the feeder bars (2);
// empty for file types without a label.
void ExportLayout_UnitLabel(int table, int fileType, char *text, int size);
