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
