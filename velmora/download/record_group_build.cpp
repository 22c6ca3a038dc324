/*
 * Lays out one record group in frame->data as a group header, record_count records of equal length
 * and a footer, and then reports on the samples that went into it. create_offset_table must run
 * first, since the size check and the MW gap filling read its offsets.
 * create_reconstruction_frame_record_group then writes one record of default values and copies it
 * over the others, so time stamps and received values have to be stored after it. The typed stores
 * write at *position in the shared data area and move it on by the bytes written. The per-record
 * sample counters, read but not changed here, tell the gap filling and the report which values
 * were received.
 */
#include "record_group_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appendix.h"
#include "commands/cv1_active_measurement.h"
#include "reconstruct_trace.h"
#include "shell/profiler.h"

namespace {

// Closes each channel entry, the time block and the RND frequency in the group header, and counts
// as one byte in their sizes.
const char kSeparator = 0x40;
// Indexed by type code; codes 0 to 5 are stored as integers, 6 as a float and 7 as a double. It is
// constexpr so that the encoders below get their width at compile time.
constexpr int kTypeWidths[] = {1, 1, 2, 2, 4, 4, 4, 8};
const char kNoSensor[] = "no sensor detected 1.0";

// The destructor ends the event, so the early returns in the functions below close it as well. The
// pointer is kept, not the text, so the name must outlive the object; the callers here pass string
// literals.
struct Profiled {
  const char *name;
  explicit Profiled(const char *n) : name(n) { profiler_event_begin(name); }
  ~Profiled() { profiler_event_end(name); }
};

// Copies byte by byte because fields follow one another without padding and need not be aligned.
// There is no bounds check: the caller must have made sure that width bytes fit at *position.
void put(char *area, int *position, const void *bytes, int width) {
  std::memcpy(area + *position, bytes, static_cast<size_t>(width));
  *position += width;
}

void put32(char *area, int *position, std::uint32_t value) { put(area, position, &value, 4); }
void put_float(char *area, int *position, float value) { put(area, position, &value, 4); }

// Truncated toward zero; out of range and NaN give 0, whose low bytes any
// field can hold.
long long truncated(double value) {
  // The negated comparison catches NaN too, since any comparison with NaN is false. The limit lies
  // just below 2^63 (about 9.223e18), so the cast that follows is defined for what passes.
  if (!(std::fabs(value) < 9.2e18)) return 0;
  return static_cast<long long>(value);
}

// The field is always 128 bytes: 22 characters of text without the terminating zero, then 106
// spaces.
void channel_text(char *area, int *position) {
  std::memset(area + *position, ' ', 128);
  std::memcpy(area + *position, kNoSensor, sizeof kNoSensor - 1);
  *position += 128;
}

// Takes 17 bytes: four 4-byte fields and the separator. Without a time line the start time is
// written as zero; with one, it must hold at least one entry.
void time_block(ReconstructionFrame *frame, int *position) {
  char *area = frame->data;
  const TimeLineEntry first = frame->time_line ? frame->time_line[0] : TimeLineEntry{0, 0};
  put32(area, position, first.seconds);
  put32(area, position, nanoseconds_to_fraction(first.nanoseconds));
  put32(area, position, static_cast<std::uint32_t>(frame->record_count));
  put32(area, position, 3);
  area[(*position)++] = kSeparator;
}

// The counters lie record by record: with 5 entities, record 2 and entity 3 give index 2 * 5 + 3 =
// 13. The cast makes the product size_t, so it does not overflow int in a long group.
int counter(const ReconstructionFrame *frame, const ReconstructSettings *settings, int record, int entity) {
  return frame->counters[static_cast<size_t>(record) * settings->entity_count + entity];
}

}  // namespace

int type_code_width(std::uint32_t typeCode) { return typeCode < 8 ? kTypeWidths[typeCode] : 0; }

// A row outside the table gives width 0 without reading the table.
int get_entity_size(int row, const ReconstructSettings *settings) {
  if (row < 0 || row >= settings->entity_count) return 0;
  return type_code_width(settings->entity_table[row].type_code);
}

// Works out where each entity starts, counted from the end of the record's time field. The built
// flag makes later calls return at once, so the array is allocated once per table and a later
// change to the entity table does not alter the offsets.
int create_offset_table(ReconstructSettings *settings) {
  EntityOffsetTable *table = settings->offset_table;
  if (!table || !settings->entity_table) return 0;
  if (table->built) return 1;
  Profiled p("CD: create_offset_table");
  // The extra entry holds the sum of all entity sizes, which the record length is checked against.
  std::int32_t *offsets = new std::int32_t[static_cast<size_t>(settings->entity_count) + 1];
  std::int32_t sum = 0;
  for (int e = 0; e < settings->entity_count; e++) {
    offsets[e] = sum;
    const EntityTableRow &row = settings->entity_table[e];
    const int w = get_entity_size(e, settings), c = row.value_count;
    // The first matching flag decides, in the same order as in create_default_record; if the two
    // differ, values land beside their offsets. For 3 values of width 4, fraction stamps give 36
    // bytes, plain stamps 24, a classifier with sum 16, a classifier with sum and single 8, and a
    // plain entity 12.
    if (row.flags & ENT_TIMESTAMP_FRACTION)
      sum += c * (w + 8);
    else if (row.flags & ENT_TIMESTAMP)
      sum += c * (w + 4);
    else if (row.flags & ENT_CLASSIFIER)
      sum += ((row.flags & ENT_CLASS_SUM) ? w : 0) + ((row.flags & ENT_CLASS_SINGLE) ? w : c * w);
    else
      sum += c * w;
    // One status per entity, after all its values, not one per value.
    if (row.flags & ENT_STATUS) sum += 4;
  }
  offsets[settings->entity_count] = sum;
  table->offsets = offsets;
  table->built = 1;
  return 1;
}

namespace {

// One value in a type code's encoding at out; the type is a template
// argument so that a run of values picks its encoding once.
template <std::uint32_t Type>
void encode_value(char *out, double value) {
  // The integer codes keep the low bytes of the truncated value and wrap instead of clamping: in
  // one byte, 300.7 becomes 300 and then 44, and -1.0 becomes 0xFF.
  if constexpr (Type <= 1) {
    const unsigned char b = static_cast<unsigned char>(static_cast<unsigned long long>(truncated(value)));
    std::memcpy(out, &b, 1);
  } else if constexpr (Type <= 3) {
    const std::uint16_t h = static_cast<std::uint16_t>(static_cast<unsigned long long>(truncated(value)));
    std::memcpy(out, &h, 2);
  } else if constexpr (Type <= 5) {
    const std::uint32_t w = static_cast<std::uint32_t>(static_cast<unsigned long long>(truncated(value)));
    std::memcpy(out, &w, 4);
  } else if constexpr (Type == 6) {
    // Floats and doubles do not pass through truncated, so a NaN stays a NaN here instead of
    // turning into 0.
    const float f = static_cast<float>(value);
    std::memcpy(out, &f, 4);
  } else {
    std::memcpy(out, &value, 8);
  }
}

// The values at byte 4 of count reply records, stride kBinaryRecordSize,
// one after the other from out.
template <std::uint32_t Type>
void encode_reply_values(char *out, const char *records, int count) {
  constexpr int width = kTypeWidths[Type];
  // The input moves by whole records and the output by the value's width, so the values end up
  // packed: three records of 24 bytes with type 2 fill 6 bytes.
  for (int k = 0; k < count; k++, records += kBinaryRecordSize, out += width) {
    double value;
    std::memcpy(&value, records + 4, 8);
    encode_value<Type>(out, value);
  }
}

// Encodes once and copies the bytes; the 8-byte buffer holds the widest type.
template <std::uint32_t Type>
void encode_repeated_value(char *out, double value, int count) {
  constexpr int width = kTypeWidths[Type];
  char encoded[8];
  encode_value<Type>(encoded, value);
  for (int k = 0; k < count; k++, out += width) std::memcpy(out, encoded, static_cast<size_t>(width));
}

// As encode_reply_values, each value preceded by its record's seconds and,
// with the fraction, the binary fraction of its nanoseconds.
template <std::uint32_t Type>
void encode_reply_stamped_values(char *out, const char *records, int count, bool fraction) {
  constexpr int width = kTypeWidths[Type];
  for (int k = 0; k < count; k++, records += kBinaryRecordSize) {
    std::memcpy(out, records + 12, 4);
    out += 4;
    // One item takes 4 bytes of stamp plus the value's width, or 8 plus the width with the
    // fraction. The offset table and the caller's advance of *position count on the same sizes.
    if (fraction) {
      std::uint32_t nanoseconds;
      std::memcpy(&nanoseconds, records + 16, 4);
      const std::uint32_t f = nanoseconds_to_fraction(nanoseconds);
      std::memcpy(out, &f, 4);
      out += 4;
    }
    double value;
    std::memcpy(&value, records + 4, 8);
    encode_value<Type>(out, value);
    out += width;
  }
}

}  // namespace

int capability_store_reconstructed_double_value(char *area, int *position, std::uint32_t typeCode, double value) {
  // Turns the run-time type code into a template instance. The entries must stand in type code
  // order, and the range check has to come before the table is indexed.
  static void (*const encoders[])(char *, double) = {
      encode_value<0>, encode_value<1>, encode_value<2>, encode_value<3>,
      encode_value<4>, encode_value<5>, encode_value<6>, encode_value<7>,
  };
  if (typeCode >= 8) return 0;
  encoders[typeCode](area + *position, value);
  *position += kTypeWidths[typeCode];
  return 1;
}

int capability_store_reconstructed_repeated_value(char *area, int *position, std::uint32_t typeCode, double value,
                                                  int count) {
  static void (*const encoders[])(char *, double, int) = {
      encode_repeated_value<0>, encode_repeated_value<1>, encode_repeated_value<2>, encode_repeated_value<3>,
      encode_repeated_value<4>, encode_repeated_value<5>, encode_repeated_value<6>, encode_repeated_value<7>,
  };
  // The type is checked before the count, so an unknown code gives 0 even for an empty run; an
  // empty run of a known type succeeds and leaves *position alone.
  if (typeCode >= 8) return 0;
  if (count <= 0) return 1;
  encoders[typeCode](area + *position, value, count);
  *position += count * type_code_width(typeCode);
  return 1;
}

int capability_store_reconstructed_reply_values(char *area, int *position, std::uint32_t typeCode,
                                                const char *records, int count) {
  static void (*const encoders[])(char *, const char *, int) = {
      encode_reply_values<0>, encode_reply_values<1>, encode_reply_values<2>, encode_reply_values<3>,
      encode_reply_values<4>, encode_reply_values<5>, encode_reply_values<6>, encode_reply_values<7>,
  };
  if (typeCode >= 8) return 0;
  if (count <= 0) return 1;
  encoders[typeCode](area + *position, records, count);
  *position += count * type_code_width(typeCode);
  return 1;
}

int capability_store_reconstructed_reply_stamped_values(char *area, int *position, std::uint32_t typeCode,
                                                        int fraction, const char *records, int count) {
  // The encoders write from a plain pointer and do not know *position, so it is moved on
  // afterwards by count times the item size.
  static void (*const encoders[])(char *, const char *, int, bool) = {
      encode_reply_stamped_values<0>, encode_reply_stamped_values<1>, encode_reply_stamped_values<2>,
      encode_reply_stamped_values<3>, encode_reply_stamped_values<4>, encode_reply_stamped_values<5>,
      encode_reply_stamped_values<6>, encode_reply_stamped_values<7>,
  };
  // Here the count comes first, unlike in the other run stores: an empty run returns 1 even for an
  // unknown type code.
  if (count <= 0) return 1;
  if (typeCode >= 8) {
    // Only the stamps: a type without a width stores no value.
    for (int k = 0; k < count; k++, records += kBinaryRecordSize) {
      std::uint32_t seconds, nanoseconds;
      std::memcpy(&seconds, records + 12, 4);
      std::memcpy(&nanoseconds, records + 16, 4);
      // Type code 5 stores the seconds as four unchanged bytes.
      capability_store_reconstructed_dword_value(area, position, 5, seconds);
      if (fraction) capability_store_reconstructed_dword_value(area, position, 5, nanoseconds_to_fraction(nanoseconds));
    }
    // The result is 0, yet *position has moved past the stamps by 4 or 8 bytes per record. That
    // agrees with the offset table, where such a type has width 0 but its stamps still count.
    return 0;
  }
  encoders[typeCode](area + *position, records, count, fraction != 0);
  *position += count * ((fraction ? 8 : 4) + type_code_width(typeCode));
  return 1;
}

// Takes an integer, so the narrow codes simply keep its low bytes and truncated is not involved.
int capability_store_reconstructed_dword_value(char *area, int *position, std::uint32_t typeCode,
                                               std::uint32_t value) {
  switch (typeCode) {
    case 0:
    case 1: {
      const unsigned char b = static_cast<unsigned char>(value);
      put(area, position, &b, 1);
      return 1;
    }
    case 2:
    case 3: {
      const std::uint16_t h = static_cast<std::uint16_t>(value);
      put(area, position, &h, 2);
      return 1;
    }
    case 4:
    case 5:
      put32(area, position, value);
      return 1;
    case 6:
      // Converts the number instead of copying its bits; above 2^24 it may be rounded, so 16777217
      // is stored as 16777216.
      put_float(area, position, static_cast<float>(value));
      return 1;
    case 7: {
      const double d = value;
      put(area, position, &d, 8);
      return 1;
    }
    default:
      return 0;
  }
}

// Writes record 0 behind the group header, field after field without consulting the offset table.
// The results of the stores are ignored: a type code without a width writes nothing and leaves the
// position where the offset table expects it.
int create_default_record(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  Profiled p("CD: create_default_record");
  char *area = frame->data;
  int position = settings->group_header_length;
  // The record time stays zero until capability_store_record_pre_entity_table_data fills it in.
  std::memset(area + position, 0, static_cast<size_t>(settings->record_time_length));
  position += settings->record_time_length;
  for (int e = 0; e < settings->entity_count; e++) {
    const EntityTableRow &row = settings->entity_table[e];
    const std::uint32_t t = row.type_code;
    const int c = row.value_count;
    // Each value has its own stamp in front of it, zero by default.
    if (row.flags & (ENT_TIMESTAMP_FRACTION | ENT_TIMESTAMP)) {
      const int stamp = (row.flags & ENT_TIMESTAMP_FRACTION) ? 8 : 4;
      for (int k = 0; k < c; k++) {
        std::memset(area + position, 0, static_cast<size_t>(stamp));
        position += stamp;
        capability_store_reconstructed_double_value(area, &position, t, row.fixed_value);
      }
    } else if (row.flags & ENT_CLASSIFIER) {
      // The sum comes before the values and covers all c of them, even when a single value is
      // stored: a fixed value of 2.5 with 4 values gives 10.
      if (row.flags & ENT_CLASS_SUM) capability_store_reconstructed_double_value(area, &position, t, row.fixed_value * c);
      const int values = (row.flags & ENT_CLASS_SINGLE) ? 1 : c;
      capability_store_reconstructed_repeated_value(area, &position, t, row.fixed_value, values);
    } else {
      capability_store_reconstructed_repeated_value(area, &position, t, row.fixed_value, c);
    }
    // The default status is 1, in the four bytes the offset table adds for it.
    if (row.flags & ENT_STATUS) put32(area, &position, 1);
  }
  return 1;
}

int create_reconstruction_frame_record_group(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  Profiled p("CD: create_reconstruction_frame_record_group");
  // The sizes are held as long long so that the check below cannot wrap: 100000 records of 50000
  // bytes make 5e9, more than an int holds.
  const long long H = settings->group_header_length, R = settings->record_length, n = frame->record_count;
  // Refuses an empty group and one that would not stay below the frame's 8 MB, before anything is
  // written.
  if (n <= 0 || R <= 0 || H + n * R + settings->group_footer_length >= kFrameDataSize) return 0;
  // The time field and the entities must fit in one record, or the default record would run into
  // the next one. offset_table and its offsets are read without a check, so they must exist by
  // now.
  if (settings->record_time_length + settings->offset_table->offsets[settings->entity_count] > R) return 0;
  create_default_record(frame, settings);
  // Copies the whole of record 0, zero time included, over the others; anything stored in them
  // earlier is lost.
  for (long long i = 1; i < n; i++) std::memcpy(frame->data + H + i * R, frame->data + H, static_cast<size_t>(R));
  return 1;
}

// The collection name picks the layout, and the bytes written do not depend on
// group_header_length. A header length that is too short would let the header run into record 0,
// which is why create_reconstruction_frame_header_footer compares the lengths first.
int capability_reconstruct_data_record_group_header(const IndexRecord *index, ReconstructionFrame *frame,
                                                    const ReconstructSettings *settings) {
  char *area = frame->data;
  // An appendix that declares a longer header leaves no stale bytes behind.
  std::memset(area, 0, static_cast<size_t>(settings->group_header_length));
  int position = 0;
  put32(area, &position, index->group);
  // The layouts come to 4 + 8 * 137 = 1100 bytes for TVS, 4 + 4 * 133 + 17 = 553 for TN, 9 for
  // RND, and 4 + 8 * 139 = 1116 for the rest, with 17 more for TRG.
  const char *name = settings->collection;
  if (std::strcmp(name, "TVS") == 0) {
    for (int ch = 0; ch < 8; ch++) {
      channel_text(area, &position);
      put_float(area, &position, 0.0f);
      put_float(area, &position, 1.0f);
      area[position++] = kSeparator;
    }
  } else if (std::strcmp(name, "TN") == 0) {
    for (int ch = 0; ch < 4; ch++) {
      channel_text(area, &position);
      put_float(area, &position, 1.0f);
      area[position++] = kSeparator;
    }
    time_block(frame, &position);
  } else if (std::strcmp(name, "RND") == 0) {
    // The frequency is taken from ActiveDefName, not from the index record or the settings.
    put_float(area, &position, ActiveDefName.rippleMeanFrequency);
    area[position++] = kSeparator;
  } else {
    for (int ch = 0; ch < 8; ch++) {
      channel_text(area, &position);
      put_float(area, &position, 0.0f);
      const std::uint16_t zero = 0;
      put(area, &position, &zero, 2);
      put_float(area, &position, 1.0f);
      area[position++] = kSeparator;
    }
    if (std::strcmp(name, "TRG") == 0) time_block(frame, &position);
  }
  return 1;
}

int capability_reconstruct_data_record_group_footer(const IndexRecord *index, ReconstructionFrame *frame,
                                                    const ReconstructSettings *settings) {
  // The group number is repeated directly behind the last record: a 1116-byte header and 10
  // records of 200 bytes put it at 3116. The product is an int, so the sizes must be ones
  // create_reconstruction_frame_record_group accepts.
  int position = settings->group_header_length + frame->record_count * settings->record_length;
  put32(frame->data, &position, index->group);
  return 1;
}

int create_reconstruction_frame_header_footer(const IndexRecord *index, ReconstructionFrame *frame,
                                              const ReconstructSettings *settings) {
  Profiled p("CD: create_reconstruction_frame_header_footer");
  // The count must be positive also because the time block reads the first entry of the time line.
  if (frame->record_count <= 0 || index->group_length > static_cast<std::uint32_t>(kFrameDataSize)) return 0;
  // The header step writes up to the header length the rebuild itself uses.
  if (expected_group_header_length(settings->collection) > settings->group_header_length) return 0;
  return capability_reconstruct_data_record_group_header(index, frame, settings) &&
         capability_reconstruct_data_record_group_footer(index, frame, settings);
}

// Fills the first 8 bytes of each record with seconds and binary fraction. It needs record_count
// entries in time_line and must follow the copying of the default record, which would set the
// times back to zero.
int capability_store_record_pre_entity_table_data(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  Profiled p("CD: capability_store_record_pre_entity_table_data");
  for (int i = 0; i < frame->record_count; i++) {
    int position = settings->group_header_length + i * settings->record_length;
    put32(frame->data, &position, frame->time_line[i].seconds);
    put32(frame->data, &position, nanoseconds_to_fraction(frame->time_line[i].nanoseconds));
  }
  return 1;
}

// Fills records without a sample from their neighbours, entity by entity: a straight line between
// two received values, and the nearest received value at either end of the group. Without counters
// or a built offset table it leaves the frame as it is and still returns 1.
int capability_reconstruct_MW_postprocessing(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  if (!settings->entity_table || !settings->offset_table || !settings->offset_table->built || !frame->counters)
    return 1;
  Profiled p("CD: capability_reconstruct_MW_postprocessing");
  const int n = frame->record_count;
  auto at = [&](int k, int e) {
    // Offsets count from behind the record's time field, so both the header and that field are
    // added.
    return frame->data + settings->group_header_length + settings->record_time_length +
           static_cast<long long>(k) * settings->record_length + settings->offset_table->offsets[e];
  };
  // Reads and writes four bytes as a float whatever the entity's type code, at the entity's
  // offset, so just its first value is touched.
  auto value = [&](int k, int e) {
    float v;
    std::memcpy(&v, at(k, e), 4);
    return v;
  };
  auto set = [&](int k, int e, float v) { std::memcpy(at(k, e), &v, 4); };
  for (int e = 0; e < settings->entity_count; e++) {
    // Fixed entities keep their default value even where no sample arrived.
    if (settings->entity_table[e].flags & ENT_FIXED) continue;
    int k = 0;
    while (k < n) {
      // Each pass finds one gap: a is the last received record before it, b the first one after
      // it, -1 where there is none. Counters 0 1 0 0 1 give first a = -1, b = 1, so record 0 takes
      // the value of record 1, and then a = 1, b = 4, so records 2 and 3 are interpolated.
      int a = -1;
      while (k < n && counter(frame, settings, k, e) > 0) a = k++;
      int next = k;
      while (next < n && counter(frame, settings, next, e) <= 0) next++;
      const int b = next < n ? next : -1;
      if (a >= 0 && b >= 0) {
        const float u = value(a, e), v = value(b, e);
        // At least one missing record lies between a and b, so the divisor is 2 or more. With 10
        // in record 1 and 16 in record 4 the slope is 2, and records 2 and 3 get 12 and 14. The
        // slope is rounded to float before use; leaving that out could change the last bits of the
        // results.
        const float slope = static_cast<float>((static_cast<double>(v) - u) / (b - a));
        for (int j = a + 1; j < b; j++) set(j, e, static_cast<float>(u + static_cast<double>(slope) * (j - a)));
      } else if (a < 0 && b >= 0) {
        for (int j = 0; j < b; j++) set(j, e, value(b, e));
      } else if (a >= 0 && b < 0) {
        for (int j = a + 1; j < n; j++) set(j, e, value(a, e));
      }
      // No sample follows, so the entity is done. If a is -1 as well, it had no sample in the
      // whole group and keeps its default values.
      if (b < 0) break;
      // Starts again at b itself, so that it becomes the left end of the next gap.
      k = b;
    }
  }
  return 1;
}

// Collections other than MW are left unchanged and count as a success.
int capability_reconstruct_postprocessing(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  if (std::strcmp(settings->collection, "MW") == 0) return capability_reconstruct_MW_postprocessing(frame, settings);
  return 1;
}

namespace {

// One step of the report: the entities of the given kind (fixed or not)
// whose counter in a record is a finding, listed by record, or "No issues
// found." under the heading.
template <typename Finding>
void report_finding(const ReconstructionFrame *frame, const ReconstructSettings *settings,
                    const std::vector<char> &fixed, bool fixedKind, Finding finding, const char *heading,
                    const char *note) {
  // With no entities, which is also the case when counters or entity table are absent, the loop is
  // skipped and the step logs "No issues found."
  const int entities = static_cast<int>(fixed.size());
  bool any = false;
  for (int r = 0; r < frame->record_count && entities > 0; r++) {
    const std::int8_t *counters = frame->counters + static_cast<size_t>(r) * entities;
    bool recordNamed = false;
    for (int e = 0; e < entities; e++) {
      if ((fixed[e] != 0) != fixedKind || !finding(counters[e])) continue;
      // The heading waits for the first finding, so that the note appears just when there is
      // something it applies to.
      if (!any) {
        reconstruct_log_text(heading);
        if (note) reconstruct_log_text(note);
        any = true;
      }
      // The record line is logged once, before the first entity found in that record.
      if (!recordNamed) {
        reconstruct_log_record_line(r, frame->record_count);
        recordNamed = true;
      }
      reconstruct_log_entity_table(&settings->entity_table[e]);
    }
  }
  if (!any) {
    reconstruct_log_text(heading);
    reconstruct_log_text("No issues found.");
  }
}

}  // namespace

// The findings go to the log alone: the frame is not changed, and the result is 1 whatever is
// found.
int check_reconstruction_process(ReconstructionFrame *frame, const ReconstructSettings *settings) {
  Profiled p("CD: check_reconstruction_process");
  reconstruct_log_text("\n\nValidating the reconstruction process.");
  reconstruct_log_text("(record numbers start from 0)");
  reconstruct_log_text("======================================");
  // Each record's counters are read in one row; which entities are fixed
  // is looked up once for the group, not for every record of every check.
  const int entities = frame->counters && settings->entity_table ? settings->entity_count : 0;
  std::vector<char> fixed(static_cast<size_t>(std::max(entities, 0)));
  for (int e = 0; e < entities; e++) fixed[e] = (settings->entity_table[e].flags & ENT_FIXED) != 0;
  // The three steps use the same counters with different tests; a fixed entity can appear in step
  // 1 alone, the others in step 2 or 3.
  report_finding(frame, settings, fixed, true, [](int c) { return c != 0; },
                 "\n\nStep 1: samples received for the following fixed entities.",
                 "(sample ignored - fixed value preserved)");
  report_finding(frame, settings, fixed, false, [](int c) { return c == 0; },
                 "\n\nStep 2: no samples received for the following entities.", nullptr);
  report_finding(frame, settings, fixed, false, [](int c) { return c > 1; },
                 "\n\nStep 3: multiple samples received for the following entities.",
                 "(last sample overwrites previous ones)");
  return 1;
}
