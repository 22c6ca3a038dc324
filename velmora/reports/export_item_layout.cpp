// Lays one prepared evaluation out as a datastruct of the protocol object:
// the graph-data preparation of the item's code into a private record, the
// item's name and axis texts from the record and the evaluation's entry,
// and the record's curves moved into the datastruct's columns (curve 0 the
// x or time column). Texts come from the message file (section 55).
#include "export_item_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "evaluation/data_prep_bars.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_phasor.h"
#include "evaluation/data_prep_sequences.h"
#include "evaluation/data_prep_series.h"
#include "evaluation/data_prep_spectra.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/info_buffer.h"
#include "evaluation/time_axes.h"
#include "export_protocol_object.h"
#include "shell/custom_memory.h"
#include "shell/custom_naming.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "views/graph_prep_common.h"

namespace {

// Sizes shared by the helpers. format and message copy up to kText characters, so each buffer
// handed to them must be kText long.
enum {
  kEntryNameChars = 25,
  kText = 160,
  kLabelIds = 4,
  kColumnNameSize = 12,
  kLabelTables = 3,
};

// Element kinds of a column.
enum { kColumnIntegers = 1, kColumnFloats = 3, kColumnTimes = 4 };

// File types in the order of every unit-label table.
const int kLabelFileTypes[] = {0, 1, 2, 3, 5, 6, 7, 9, 8, 12, 13, 11, 17};
// Taken from the type list, so that list and each table row must grow together: entry i of a row
// belongs to file type kLabelFileTypes[i]. The types are not in numeric order; type 9 stands at
// index 7, ahead of type 8 at index 8.
constexpr int kLabelRows = sizeof kLabelFileTypes / sizeof kLabelFileTypes[0];
const float kUnitLabels[kLabelTables][kLabelRows] = {
    {55.001f, 55.002f, 55.003f, 55.004f, 55.005f, 55.006f, 55.007f, 55.008f, 55.009f, 55.010f, 55.011f, 55.013f,
     55.014f},
    {55.040f, 55.041f, 55.042f, 55.043f, 55.044f, 55.045f, 55.046f, 55.047f, 55.048f, 55.049f, 55.050f, 55.052f,
     55.053f},
    {55.055f, 55.056f, 55.057f, 55.058f, 55.059f, 55.060f, 55.061f, 55.062f, 55.063f, 55.064f, 55.065f, 55.067f,
     55.068f},
};

// Row numbers of kUnitLabels.
enum { kTablePrepare = 0, kTableDayBar = 1, kTableFeederBar = 2 };

// Builds the text in a local buffer first, so out may also be one of the arguments. description
// depends on this when it appends to its own output.
void format(char *out, const char *fmt, const char *a, const char *b) {
  char joined[kText];
  GraphPrep_Format(joined, sizeof joined, fmt, a, b);
  CopyText(out, kText, joined);
}

void message(float id, char *out) { CopyText(out, kText, LRST(id)); }

// Checks only the first index against the entry count; further indexes are not looked at here.
bool refused(const InfoBuffer *data, const uint16_t *indexes) {
  return !data || !indexes || indexes[0] >= data->entry_count;
}

// Copies a fixed 25 characters and ends them itself, so it does not need a terminator inside the
// field. out must hold at least 26.
void entry_name(const InfoBuffer *data, int index, char *out) {
  std::memcpy(out, data->entries[index].text, kEntryNameChars);
  out[kEntryNameChars] = '\0';
  Trim(out);
}

bool feeder_kind(int fileType) { return fileType == 11 || fileType == 17; }

// Range and channel texts: a feeder kind names its feeder and the feeder's
// unit; the others their description and the record's unit.
struct EntryTexts {
  char range[kText];
  char channel[kText];
  bool drops_quantity;  // a feeder caption that names a voltage stands for the quantity
};

EntryTexts entry_texts(const gr_prep_data *record, const InfoBufferEntry &entry) {
  EntryTexts t{};
  if (feeder_kind(record->file_type_kind)) {
    // One byte more than each field and zeroed, so the copies are ended even when a field is
    // filled to its last character.
    char caption[kInfoCaptionSize + 1] = {}, unit[kInfoFeederUnitSize + 1] = {};
    std::memcpy(caption, entry.buffer_captions[0], kInfoCaptionSize);
    std::memcpy(unit, entry.feeder_unit, kInfoFeederUnitSize);
    CopyText(t.range, sizeof t.range, caption);
    CopyText(t.channel, sizeof t.channel, unit);
    const char *bracket = std::strchr(t.channel, ']');
    // The character in front of "]" decides. "[kV]" has a V there and drops the quantity, while
    // "[A]" and "[kA]" keep it as currents, and so does an empty "[]".
    t.drops_quantity = std::strchr(t.channel, '[') && bracket && bracket[-1] != '[' && bracket[-1] != 'A';
  } else {
    char description[kInfoDescriptionSize + 1] = {};
    std::memcpy(description, entry.description, kInfoDescriptionSize);
    CopyText(t.range, sizeof t.range, description);
    CopyText(t.channel, sizeof t.channel, record->unit);
  }
  Trim(t.range);
  Trim(t.channel);
  return t;
}

// Gives for example "50.000 Hz " or, for a frequency of 0, nothing. The trailing blank separates
// it from the quantity in the bar titles, which join the two without one of their own.
void frequency_text(const gr_prep_data *record, char *out) {
  out[0] = '\0';
  if (record->frequency != 0.0f) GraphPrep_Format(out, kText, "%.3f Hz ", static_cast<double>(record->frequency));
}

// Joins frequency, quantity, harmonic, range and channel in that order, trimming after each step
// so that an empty part does not pile up blanks.
void description(const gr_prep_data *record, const InfoBufferEntry &entry, int prep, char *out) {
  const EntryTexts texts = entry_texts(record, entry);
  frequency_text(record, out);
  Trim(out);
  if (!texts.drops_quantity) {
    format(out, "%s %s", out, LRST(static_cast<float>(record->text_id)));
    Trim(out);
  }
  // A negative number means no harmonic. Number 5 is appended as "05" directly behind the
  // quantity, and 0 still prints as "00".
  if (record->harmonic_number >= 0) {
    char number[16];
    GraphPrep_Format(number, sizeof number, "%02d", record->harmonic_number);
    format(out, "%s%s", out, number);
    Trim(out);
  }
  // Preparation 5 leaves the range text out.
  if (prep != 5) {
    format(out, "%s %s", out, texts.range);
    Trim(out);
  }
  format(out, "%s %s", out, texts.channel);
  Trim(out);
}

// A column of doubles declared as floats is narrowed, so that every value
// column holds what its kind says.
void *column_values(gr_prep_data *record, int i, int kind) {
  // Takes the array out of the record. Clearing the pointer there keeps Free_gr_prep_data from
  // freeing what the datastruct now holds.
  void *values = record->values[i];
  record->values[i] = nullptr;
  if (kind != kColumnFloats || record->element_size[i] != static_cast<int>(sizeof(double)) || !values)
    return values;
  const int n = record->count[i] > 0 ? record->count[i] : 0;
  // Asks for at least one element, so a null result means the memory ran out and not that the
  // column is empty.
  auto *narrow = static_cast<float *>(callocmy(n > 0 ? n : 1, sizeof(float)));
  if (narrow)
    for (int k = 0; k < n; k++) narrow[k] = static_cast<float>(static_cast<double *>(values)[k]);
  // The doubles are released even if the narrower array could not be made; the caller then gets
  // null and stores the column with a count of 0.
  std::free(values);
  return narrow;
}

// Frees a datastruct that could not be appended, with its arrays: after the move the record no
// longer owns them, so nothing else would release them.
void discard(prot_datastruct *item) {
  if (!item) return;
  for (int i = 0; i < item->buffer_count && i < 5; i++) {
    std::free(item->buffers[i].values);
    std::free(item->buffers[i].aux2);
  }
  std::free(item);
}

// How store declares curve 0 and names the value columns. The kind given for curve 0 must suit the
// preparation: times for series, integers for phase bars, floats otherwise.
struct Columns {
  int first_kind;
  bool named;      // value columns named by their phase labels
  int offset;      // label offset of the harmonic power kinds
  const char *name;  // the quantity name the labels are asked for
};

// Moves the record's curves and their status words into a new datastruct
// and appends it: the record is freed long before the export file is
// written, and that file's flag column reads the words.
int store(gr_prep_data *record, const InfoBuffer *data, int prep, const Columns &how, const char *name,
          const char *title, const char *xText, const char *yText, ProtocolObject **object) {
  int curves = record->curve_count;
  if (curves > kPrepCurves) curves = kPrepCurves;
  // Curve 0 is the axis, so at least one more curve is needed for a datastruct to hold any values.
  if (curves < 2 || !record->values[0]) return -1;
  int labels[kLabelIds] = {};
  if (how.named) get_phase_label(get_evaluation_set_actual(), how.name, how.name, labels);
  const int fileType = record->file_type_kind;
  // These file types keep empty column names even when names are asked for.
  const bool unnamed = fileType == 7 || fileType == 8 || fileType == 12 || fileType == 13;
  // The count passed is that of the value columns, without the axis column.
  prot_datastruct *item = ConstructorProtDatastruct(curves - 1, fileType, prep);
  if (!item) return -1;
  for (int i = 0; i < curves; i++) {
    char column[kColumnNameSize] = "";
    // Curve 1 takes the label at the offset itself: with offset 2 it uses labels[2] and curve 2
    // uses labels[3], while curve 3 would pass the table and stays unnamed. For curve 0 the index
    // can be -1, so the test of i must come first.
    const int label = i - 1 + how.offset;
    if (i > 0 && how.named && !unnamed && label < kLabelIds && labels[label] > 0)
      CopyText(column, sizeof column, LRST(static_cast<float>(labels[label])));
    const int kind = i == 0 ? how.first_kind : kColumnFloats;
    void *values = column_values(record, i, kind);
    const int count = values && record->count[i] > 0 ? record->count[i] : 0;  // no count without its array
    uint32_t *status = record->status[i];
    // Cleared for the same reason as the values: the status words now belong to the datastruct.
    record->status[i] = nullptr;
    ConstructorProtBufstruct1(item, i, column, count, values, record->element_size[i], status, kind);
  }
  double begin = 0.0, end = 0.0;
  zeit_ini(data, &begin, &end);
  ProtocolObject *target = NewProtocolObject();
  // Once this succeeds the protocol object holds the item, so it is discarded only on failure, and
  // the caller's pointer is set only on success.
  if (!target || AddDatastructToProtObject(item, target, name, title, xText, yText, begin, end) < 0) {
    discard(item);
    return -1;
  }
  if (object) *object = target;
  return 0;
}

// Returns null when there is no memory. The caller releases the record with Free_gr_prep_data,
// also after store has moved arrays out of it.
gr_prep_data *new_record(void) {
  auto *record = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  if (record) ini_gr_prep_data(record);
  return record;
}

// The time column of a time series, as the graph front end sizes it.
int time_column(gr_prep_data *record, const InfoBuffer *data, const InfoBufferEntry &entry) {
  // A values_per_record of 0 counts as 1. With a slot count of 100 and 3 values per record the
  // product passed on is 300, computed in 64 bits so that it cannot overflow int.
  const long long groups = entry.values_per_record > 0 ? entry.values_per_record : 1;
  if (GraphPrep_AxisBuffer(record, static_cast<long long>(entry.slots[0].count) * groups, entry.slots[0].count, 0) != 0)
    return -1;
  xaxistime(record, data, record->file_type_kind, static_cast<uint16_t>(entry.eval_type), entry.values_per_record);
  return 0;
}

// Works in two passes over the preparation code: the first fills the record and fixes the kind of
// curve 0, the second makes the name and axis texts, and then store moves the curves. Codes
// without a case give -1 in the first pass; 15, 18 and 19 have their own entry functions.
int prepare(int prep, InfoBuffer *data, const uint16_t *indexes, const int16_t *dayFlags, int selector,
            gr_prep_data *record, ProtocolObject **object) {
  const InfoBufferEntry &entry = data->entries[indexes[0]];
  char name[kText], xText[kText] = "", yText[kText] = "", unit[kText] = "";
  entry_name(data, indexes[0], name);
  // how.name points at the name buffer and holds no copy, so later changes to name also reach the
  // label lookup in store.
  Columns how{kColumnFloats, true, 0, name};
  int result = -1;
  switch (prep) {
    case 0:
      result = data_prepXT(data, indexes, record);
      if (result >= 0) result = time_column(record, data, entry);
      how.first_kind = kColumnTimes;
      break;
    case 17: {
      // Returns the length of the day column or a negative value, and the time axis is sized by
      // that length instead of the entry's slot count.
      const int n = data_prep_day(data, indexes, dayFlags, record, selector);
      result = n < 0 ? -1 : GraphPrep_AxisBuffer(record, n, n, 0);
      if (result >= 0)
        xaxistime_day(record, data, record->file_type_kind, static_cast<uint16_t>(entry.eval_type),
                      entry.values_per_record);
      how.first_kind = kColumnTimes;
      break;
    }
    case 5: result = data_prepP(data, indexes, record); break;
    case 14: result = data_prepRmsBar(data, indexes, record); how.first_kind = kColumnIntegers; break;
    case 8: result = data_prepMaxBar(data, indexes, record); how.first_kind = kColumnIntegers; break;
    case 1: result = data_prepFFTbar(data, indexes, record); break;
    case 9: result = data_prepFFTLeistung(data, indexes, record, kPowerSpectrumReal); break;
    case 10: result = data_prepFFTLeistung(data, indexes, record, kPowerSpectrumImaginary); break;
    case 12: result = data_prepSymetrBar(data, indexes, record, kZeroSequence); how.first_kind = kColumnIntegers; break;
    case 11:
      result = data_prepSymetrBar(data, indexes, record, kPositiveSequence);
      how.first_kind = kColumnIntegers;
      break;
    case 13:
      result = data_prepSymetrBar(data, indexes, record, kNegativeSequence);
      how.first_kind = kColumnIntegers;
      break;
    default: return -1;
  }
  // The texts below read fields of the record such as its file type and harmonic number, so they
  // are made only after the preparation has succeeded.
  if (result < 0) return -1;

  char text[kText];
  description(record, entry, prep, text);
  ExportLayout_UnitLabel(kTablePrepare, record->file_type_kind, unit, sizeof unit);
  switch (prep) {
    case 0:
      // The unit text starts with "[" and has no closing bracket; this format adds it. A label
      // text of "s" arrives as "[s" and is right-aligned in eleven characters before the "]".
      format(xText, "%s %11s]", LRST(55.015f), unit);
      CopyText(yText, sizeof yText, text);
      break;
    case 17: {
      format(xText, "%s %11s]", LRST(55.016f), unit);
      CopyText(yText, sizeof yText, text);
      char with[kText];
      if (record->harmonic_number > 0) {
        // Built in a second buffer because name is also the source of the text.
        GraphPrep_Format(with, sizeof with, "%s %d", name, record->harmonic_number);
        CopyText(name, sizeof name, with);
      }
      // The leading digit keeps the minimum and maximum items of one evaluation apart from each
      // other and from the plain day series.
      const char *prefix = selector == kExportDayMinimum ? "1" : selector == kExportDayMaximum ? "2" : "";
      format(with, "%s%s", prefix, name);
      CopyText(name, sizeof name, with);
      break;
    }
    case 5:
      CopyText(xText, sizeof xText, text);
      message(55.020f, yText);
      break;
    case 14:
    case 8:
      message(55.017f, xText);
      CopyText(yText, sizeof yText, text);
      break;
    case 1:
      GraphPrep_Format(xText, sizeof xText, "%s [Hz]", LRST(55.018f));
      CopyText(yText, sizeof yText, text);
      break;
    case 9:
    case 10: {
      // The tenth character of the name says which phase pairs the power was taken of.
      const char kind = std::strlen(entry.text) > 9 ? entry.text[9] : '\0';
      const float kindId = kind == '1' ? 55.022f : kind == '2' ? 55.023f : 55.024f;
      // The offset picks where this kind's labels begin: the first curve takes labels[0] for '1',
      // labels[1] for '2' and labels[2] for the rest.
      how.offset = kind == '1' ? 0 : kind == '2' ? 1 : 2;
      GraphPrep_Format(xText, sizeof xText, "%s [Hz]", LRST(55.018f));
      char kindText[kText];
      message(kindId, kindText);
      GraphPrep_Format(yText, sizeof yText, prep == 9 ? "P %s [W]" : "Q %s [Var]", kindText);
      CopyText(name, sizeof name, prep == 9 ? "fft_power_real           " : "fft_power_imag           ");
      // The labels belong to the evaluation, not to the fixed item name.
      char evaluation[kText];
      entry_name(data, indexes[0], evaluation);
      how.name = evaluation;
      BeschriftungFuerInterHarmonischeErgaenzen(record, data);
      // Stored from inside this block, because how.name points at the evaluation buffer, which
      // ends with the block.
      return store(record, data, prep, how, name, "", xText, yText, object);
    }
    default:  // the sequence bars keep the record's own y-axis text
      message(55.019f, xText);
      CopyText(yText, sizeof yText, record->y_title);
      break;
  }
  BeschriftungFuerInterHarmonischeErgaenzen(record, data);
  return store(record, data, prep, how, name, "", xText, yText, object);
}

// Day and feeder bars: a time series under their own unit labels and titles.
int prepare_bar_series(int table, int prep, float axisId, InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object) {
  if (refused(data, indexes)) return 0;
  gr_prep_data *record = new_record();
  if (!record) return 0;
  const InfoBufferEntry &entry = data->entries[indexes[0]];
  // The time column is made only if the values were prepared; if either step fails, the record is
  // freed and nothing is stored.
  if (data_prepXT(data, indexes, record) >= 0 && time_column(record, data, entry) == 0) {
    char unit[kText] = "", xText[kText], yText[kText], title[kText], frequency[kText], name[kText];
    ExportLayout_UnitLabel(table, record->file_type_kind, unit, sizeof unit);
    format(xText, "%s %11s]", LRST(axisId), unit);
    const EntryTexts texts = entry_texts(record, entry);
    char quantity[kText] = "";
    if (!texts.drops_quantity) message(static_cast<float>(record->text_id), quantity);
    frequency_text(record, frequency);
    // Only a harmonic above 0 is printed here, unlike in description, where 0 also appears.
    if (record->harmonic_number > 0)
      GraphPrep_Format(title, sizeof title, "%s%s %d %s", frequency, quantity, record->harmonic_number, texts.range);
    else
      GraphPrep_Format(title, sizeof title, "%s%s %s", frequency, quantity, texts.range);
    format(yText, "%s %s", quantity, texts.channel);
    entry_name(data, indexes[0], name);
    // The columns carry no phase names, so store does not ask for phase labels either.
    const Columns how{kColumnTimes, false, 0, name};
    store(record, data, prep, how, name, title, xText, yText, object);
  }
  Free_gr_prep_data(record);
  return 0;
}

}  // namespace

// Clears text first, so an unknown file type or table leaves it empty. The result has an opening
// bracket only; the axis formats add the closing one.
void ExportLayout_UnitLabel(int table, int fileType, char *text, int size) {
  if (!text || size <= 0) return;
  text[0] = '\0';
  if (table < 0 || table >= kLabelTables) return;
  for (int i = 0; i < kLabelRows; i++)
    if (kLabelFileTypes[i] == fileType) GraphPrep_Format(text, static_cast<size_t>(size), "[%s", LRST(kUnitLabels[table][i]));
}

int PROTOCOL_Prepare(int prep, InfoBuffer *data, const uint16_t *indexes, const int16_t *dayFlags, int selector,
                     ProtocolObject **object) {
  if (refused(data, indexes)) return -1;
  gr_prep_data *record = new_record();
  if (!record) return -1;
  const int result = prepare(prep, data, indexes, dayFlags, selector, record, object);
  // Runs for failed preparations too. What store moved out was cleared in the record, so only the
  // remainder is freed.
  Free_gr_prep_data(record);
  return result;
}

// Like the bar series it returns 0 in each case and reports success only through object. The
// record is prepared here directly, without a time column.
int PROTOCOL_prepPhasor(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object) {
  if (refused(data, indexes)) return 0;
  gr_prep_data *record = new_record();
  if (!record) return 0;
  if (data_prepPhasor(data, indexes, record) >= 0) {
    const InfoBufferEntry &entry = data->entries[indexes[0]];
    char quantity[kText], title[kText], axis[kText], name[kText];
    message(static_cast<float>(record->text_id), quantity);
    if (record->harmonic_number > 0)
      GraphPrep_Format(title, sizeof title, "%s%s %d", "", quantity, record->harmonic_number);
    else
      GraphPrep_Format(title, sizeof title, "%s%s", "", quantity);
    format(axis, "%s %s", quantity, entry_texts(record, entry).channel);
    entry_name(data, indexes[0], name);
    const Columns how{kColumnFloats, false, 0, name};
    // Both axes get the same text, quantity and channel unit, and curve 0 is stored as floats
    // because it holds no times.
    store(record, data, 15, how, name, title, axis, axis, object);
  }
  Free_gr_prep_data(record);
  return 0;
}

// Stores the series under preparation code 18, with the day-bar row of unit labels and that row's
// own axis text.
int PROTOCOL_prepDayBar(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object) {
  return prepare_bar_series(kTableDayBar, 18, 55.054f, data, indexes, object);
}

// The same path under code 19, with the feeder-bar row of unit labels.
int PROTOCOL_prepAbgangBar(InfoBuffer *data, const uint16_t *indexes, ProtocolObject **object) {
  return prepare_bar_series(kTableFeederBar, 19, 55.069f, data, indexes, object);
}
