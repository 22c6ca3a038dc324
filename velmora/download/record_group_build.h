// The building blocks of one record group in the frame: the entity offset
// table, the typed value stores, the default record, header and footer, the
// record time stamps, the MW gap filling and the validation report.
#pragma once

#include <cstdint>

#include "record_group_frame.h"

int create_offset_table(ReconstructSettings *settings);
int get_entity_size(int row, const ReconstructSettings *settings);
// The width of a type code (0 outside 0-7).
int type_code_width(std::uint32_t typeCode);

// One value at *position in the type's encoding; *position advances by its
// width. 0 (nothing written) for a type code outside 0-7.
int capability_store_reconstructed_double_value(char *area, int *position, std::uint32_t typeCode, double value);
// count copies of one value, as count single stores would write them.
int capability_store_reconstructed_repeated_value(char *area, int *position, std::uint32_t typeCode, double value,
                                                  int count);
// The values of count consecutive reply records (the double at byte 4 of
// each kBinaryRecordSize bytes from records), as single stores would write
// them one after the other; the encoding is chosen once for the run.
int capability_store_reconstructed_reply_values(char *area, int *position, std::uint32_t typeCode,
                                                const char *records, int count);
// As capability_store_reconstructed_reply_values, each value preceded by
// its record's seconds and, when fraction is set, its binary fraction.
int capability_store_reconstructed_reply_stamped_values(char *area, int *position, std::uint32_t typeCode,
                                                        int fraction, const char *records, int count);
int capability_store_reconstructed_dword_value(char *area, int *position, std::uint32_t typeCode,
                                               std::uint32_t value);

int create_default_record(ReconstructionFrame *frame, const ReconstructSettings *settings);
int create_reconstruction_frame_record_group(ReconstructionFrame *frame, const ReconstructSettings *settings);
int create_reconstruction_frame_header_footer(const IndexRecord *index, ReconstructionFrame *frame,
                                              const ReconstructSettings *settings);
int capability_reconstruct_data_record_group_header(const IndexRecord *index, ReconstructionFrame *frame,
                                                    const ReconstructSettings *settings);
int capability_reconstruct_data_record_group_footer(const IndexRecord *index, ReconstructionFrame *frame,
                                                    const ReconstructSettings *settings);
int capability_store_record_pre_entity_table_data(ReconstructionFrame *frame, const ReconstructSettings *settings);
int capability_reconstruct_postprocessing(ReconstructionFrame *frame, const ReconstructSettings *settings);
int capability_reconstruct_MW_postprocessing(ReconstructionFrame *frame, const ReconstructSettings *settings);
int check_reconstruction_process(ReconstructionFrame *frame, const ReconstructSettings *settings);
