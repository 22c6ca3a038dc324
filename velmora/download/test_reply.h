// Test mode (recorder replies simulated from files): the record data reply
// that the rebuild of one record group reads, written where the simulated
// exchange looks for it.
#pragma once

#include "index_files.h"
#include "reconstruct_settings.h"

// Writes "<program folder>/tcpip/TestRep/get_capability_record_data_reply.xml":
// a fixed XML head, then for every downloaded entity row, record and value a
// 24-byte record timed from the group's listed begin, then 24 zero bytes.
void create_cv2_reply(const GroupWindowRecord *window, const ReconstructSettings *settings, int recordCount);
