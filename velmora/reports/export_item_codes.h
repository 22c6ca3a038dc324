// The codes an export item names (file type, evaluation set, preparation)
// and their text forms in the export item list file. The text forms are
// fixed by the files users already keep, so the tables never change order.
#pragma once

enum {
  kFileTypeCodeSize = 4,      // longest file-type name ("TSH") with its terminator
  kFileTypeDisplaySize = 20,  // characters of a file type's display text
  kEvalSetNameSize = 15,      // evaluation-set names are blank-padded to this width
  kEvalPrepCodes = 22,        // preparation codes 0 .. 21
};

// Exact, case-sensitive name of a file type; "EN" reads as unknown. -1 unknown.
int Convert_String_to_File_type(const char *text);
// Name (at most 4 characters, ended) into codeText and display text (at most
// 20 characters, ended) into displayText; codes without a name leave both
// untouched. The same buffer may be passed for both: it gets the display text.
int convert_File_type_to_string(int code, char *codeText, char *displayText);
// Only the exact "eval_none" gives 0; the other names compare trimmed. -1 unknown.
int Convert_String_to_Eval_set(const char *text);
// The 15-character padded name, without a terminator; codes outside 0 .. 17
// leave out untouched.
int Convert_Eval_set_to_string(int code, char *out);
// The preparation whose name the text begins with (what follows, such as a
// parameter list, is ignored). -1 unknown.
int Convert_String_to_Eval_prep(const char *text);
// The name's characters without a terminator into out; returns the display
// text's message number in integer form, 0 (out untouched) for codes without a name.
int Convert_Eval_prep_to_string(int code, char *out);
