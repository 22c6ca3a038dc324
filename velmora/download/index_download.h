// The index download of a collection: the recorder's list of stored record
// groups (get_capability_record_list) becomes the index file the legacy code
// opens and the window file the data rebuild asks samples by.
#pragma once

#include <cstdint>
#include <cstdio>

#include "index_files.h"
#include "reconstruct_settings.h"

enum { kRecordListReplySize = 32 * 1024 * 1024 };

// 1 with the index file open for reading at offset 0 in *file.
int capability_get_index_records(const char *shortName, FILE **file, ReconstructSettings *settings);
// The measurement of the short name: the active one when its ".def" name
// begins with it, else the short name itself at version 1.
void get_campaign_id(const char *shortName, char *name, int *version);
// Sends the request; the reply's length (its text in *reply), 0 on failure.
int capability_get_record_list(const char *name, int version, const char *entities, char **reply,
                               const ReconstructSettings *settings);
// The accepted records of the reply appended to the list file; their count.
int capability_parse_record_list_reply(FILE *list, char *reply, int length, std::uint32_t *earliestBegin,
                                       std::int32_t *dataOffset, const ReconstructSettings *settings);
int convert_temporary_to_index_and_data_files(FILE *list, FILE **file, const char *shortName,
                                              const ReconstructSettings *settings, std::uint32_t earliestBegin);
void adjust_index_times(RecordListEntry *listed, GroupWindowRecord *windows, int i, int count,
                        const ReconstructSettings *settings);
void convert_index_times(RecordListEntry *records, int count);
