/*
 * Translates the codes of an export item to names and back, using one constant table for each kind
 * of code. Reading goes through a search order that may differ from the code order, and an unknown
 * name gives -1. The three kinds compare differently: whole names for file types, trimmed names
 * for evaluation sets, and beginnings for preparations. Writing looks the code up and leaves the
 * output alone when there is no name.
 */
#include "export_item_codes.h"

#include <cstring>

#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {

struct FileTypeRow {
  int code;
  const char *name;
  float display;
};
// In the order the reader tries them; "EN" (code 0) is written but never read.
const FileTypeRow kFileTypes[] = {
    {1, "TD", 56.006f},  {2, "TL", 56.007f},  {3, "TSH", 56.008f}, {4, "CUT", 56.009f}, {5, "TVS", 56.010f},
    {6, "MW", 56.011f},  {7, "TRG", 56.012f}, {9, "RND", 56.014f}, {8, "TN", 56.013f},  {11, "M40", 56.016f},
};
const FileTypeRow kFileTypeEN = {0, "EN", 56.005f};

// Indexed by code, and each name must fill its 15 characters because the writer copies that many
// bytes. Codes 14 to 17 share one name, so the text cannot tell them apart.
const char *const kEvalSetNames[18] = {
    "eval_none      ", "eval_protocol  ", "eval_ober      ", "eval_flicker   ", "eval_rms       ",
    "eval_unsym     ", "eval_freq      ", "eval_osc       ", "eval_event     ", "eval_rundst    ",
    "eval_trans     ", "eval_intharm   ", "eval_over_under", "eval_m40       ", "eval_rt        ",
    "eval_rt        ", "eval_rt        ", "eval_rt        ",
};
// Reading order of the trimmed names (eval_none and eval_rt are not read this way).
const int kEvalSetReadOrder[] = {1, 2, 11, 12, 3, 4, 5, 6, 7, 8, 9, 10, 13};

struct PrepRow {
  int code;
  const char *name;
  float display;
};
// Indexed by code; codes 2 and 3 have no name.
const PrepRow kPreps[kEvalPrepCodes] = {
    {0, "xt", 56.018f},
    {1, "fftbar", 56.020f},
    {2, nullptr, 0.0f},
    {3, nullptr, 0.0f},
    {4, "pxt", 56.021f},
    {5, "p", 56.022f},
    {6, "pxbar", 56.023f},
    {7, "bar", 56.024f},
    {8, "max_bar", 56.025f},
    {9, "fftleistung_real", 56.026f},
    {10, "fftleistung_imag", 56.027f},
    {11, "symetrbar_mitsyst", 56.028f},
    {12, "symetrbar_nullsyst", 56.029f},
    {13, "symetrbar_gegensyst", 56.030f},
    {14, "rms_bar", 56.031f},
    {15, "phasor", 56.017f},
    {16, "digxt", 56.019f},
    {17, "day_xt", 56.032f},
    {18, "day_bar", 56.035f},
    {19, "abgang_bar", 56.036f},
    {20, "day_xtmin", 56.033f},
    {21, "day_xtmax", 56.034f},
};
// Prefix tests: longer names that share a beginning come first, "p" last;
// "digxt" is never read.
const int kPrepReadOrder[] = {0, 15, 1, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 17, 18, 19, 5};

}  // namespace

int Convert_String_to_File_type(const char *text) {
  if (!text) return -1;
  // Comparing four characters takes in the terminator of names up to three letters long, so "TL"
  // matches but "TLX" does not.
  for (const FileTypeRow &row : kFileTypes)
    if (std::strncmp(text, row.name, kFileTypeCodeSize) == 0) return row.code;
  return -1;
}

int convert_File_type_to_string(int code, char *codeText, char *displayText) {
  const FileTypeRow *row = code == kFileTypeEN.code ? &kFileTypeEN : nullptr;
  for (const FileTypeRow &r : kFileTypes)
    if (r.code == code) row = &r;
  if (!row) return 0;
  if (codeText) CopyText(codeText, kFileTypeCodeSize, row->name);
  if (displayText) CopyText(displayText, kFileTypeDisplaySize + 1, LRST(row->display));
  return 0;
}

int Convert_String_to_Eval_set(const char *text) {
  if (!text) return -1;
  // The 15-character limit reaches past the terminator of the name, so a blank-padded "eval_none"
  // fails here and, missing from the reading order, ends as -1.
  if (std::strncmp(text, "eval_none", kEvalSetNameSize) == 0) return 0;
  char scratch[52];
  // Trim works in place, so both the caller's text and the constant table name are compared
  // through copies.
  CopyText(scratch, sizeof scratch, text);
  Trim(scratch);
  for (int code : kEvalSetReadOrder) {
    char name[kEvalSetNameSize + 1];
    CopyText(name, sizeof name, kEvalSetNames[code]);
    Trim(name);
    if (std::strcmp(scratch, name) == 0) return code;
  }
  return -1;
}

int Convert_Eval_set_to_string(int code, char *out) {
  if (code < 0 || code > 17 || !out) return 0;
  std::memcpy(out, kEvalSetNames[code], kEvalSetNameSize);
  return 0;
}

int Convert_String_to_Eval_prep(const char *text) {
  if (!text) return -1;
  // The first matching beginning wins: "pxbar" would be taken for "p", and "day_xtmin" for
  // "day_xt", if the shorter names were tried earlier. The order leaves out codes 2 and 3, so name
  // is not null here.
  for (int code : kPrepReadOrder) {
    const char *name = kPreps[code].name;
    if (std::strncmp(text, name, std::strlen(name)) == 0) return code;
  }
  return -1;
}

int Convert_Eval_prep_to_string(int code, char *out) {
  if (code < 0 || code >= kEvalPrepCodes || !kPreps[code].name) return 0;
  // Without a terminator the result is a string only if the caller has cleared the buffer
  // beforehand.
  if (out) std::memcpy(out, kPreps[code].name, std::strlen(kPreps[code].name));
  return LRSTi(kPreps[code].display);
}
