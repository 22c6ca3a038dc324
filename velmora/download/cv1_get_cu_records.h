// The CUT collection of a second-generation recorder: all events of the
// measurement (get_trigger_record_data), three-phase events added, written
// whole as the first-generation CUT index and data files in the temporary
// folder when the legacy code opens the CUT index file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "event_records.h"
#include "reconstruct_settings.h"

enum { kTriggerReplySize = 32 * 1024 * 1024, kCutRecordLength = 35 };

// Builds both files; 1 with the index file open at its start in *file.
int get_cu_index_records(const char *shortName, FILE **file);
// The data file the last build of the short name wrote, opened "rb".
int get_cu_data_records(const char *shortName, FILE **file);
void capability_delete_cu_reconstructed_files(const char *shortName);

int trigger_get_index_and_data_records(const char *shortName, FILE **file);
// The request for all CUT events of the measurement; the reply's length
// (its text in *buffer, which the exchange may enlarge), 0 on failure.
int trigger_get_record_data(const char *name, int version, char **buffer);
// Reads the reply's events (one entity element each) into the list; an
// entity lacking a tag or a number ends the list there.
void trigger_retrieve_all_events(EventRecordList *list, const char *reply, int length);
// Groups of one begin second written to both files; the records written.
int trigger_parse_record_data_reply(FILE *index, FILE *data, const char *reply, int length,
                                    std::uint32_t *earliestBegin, std::int32_t *offset,
                                    const ReconstructSettings *settings);
// The appendix behind the data file's header, its first word raised by the
// appendix length; 0 (the file untouched) when it cannot be produced.
int trigger_retrieve_data_appendix(FILE *data, const ReconstructSettings *settings);

// Tests: the next appendix allocations fail (count of them; 0 none).
void CutRecords_FailAppendixAllocationForTests(int count);
