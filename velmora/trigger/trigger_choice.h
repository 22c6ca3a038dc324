// What the oscilloscope and digital-input choices share inside module
// trigaus: the selection arrays of a record's kind, the entry search by a
// name's beginning, the discarding of a choice panel and the check whether
// a record may be drawn.
#pragma once

#include <cstddef>
#include <cstdint>

struct InfoBuffer;

enum { kTrgChoiceTable = 2, kTrgChoiceClose = 3, kTrgIconColumn = 1, kTrgNameColumn = 2, kTrgValueColumn = 3 };

// Channel rows: 11, or 14 under the measuring systems 1 and 3.
int trg_row_count(void);
bool trg_online(const InfoBuffer *info);
// -1 for online data, 0 for a recorded record (the graph fronts' panel).
short trg_graph_flag(const InfoBuffer *info);
uint16_t *trg_channels(const InfoBuffer *info);
uint16_t *trg_phase(const InfoBuffer *info);
uint16_t *trg_sym(const InfoBuffer *info);
uint16_t *trg_digital(const InfoBuffer *info);
// The first of the entries 1 .. count - 1 whose name begins with the first
// `length` characters of `text`; 0 when none.
uint16_t trg_find_entry(const InfoBuffer *info, const char *text, size_t length);
// Online data: 0 unless released. A recorded record: Trig_actual.
int trg_ready(InfoBuffer *info);
// Discards the panel whose handle is kept in *handle and forgets it.
void trg_discard(int *handle);
// The value column of a choice table's row (1 chosen).
int trg_row_chosen(int panel, int row);
// The check and cross icons loaded anew (cells keep copies, so the ones
// loaded before are given back).
void trg_load_icons(int *check, int *cross);
// A row dimmed across its three columns, the cross and 0, or undimmed.
void trg_offer_row(int panel, int row, bool offered, int crossBitmap);
// Draws one graph per chosen element (below 1000) into the first graph's
// panel: after the first, the panel's add-plots switch is saved and set on;
// after the last it is put back. The first graph panel, 0 when none drew.
typedef int (*TrgGraphFn)(short panel, InfoBuffer *buffer, const uint16_t *selection);
int trg_gather(TrgGraphFn graph, InfoBuffer *info, uint16_t *selection, int count, bool formatFirst);
