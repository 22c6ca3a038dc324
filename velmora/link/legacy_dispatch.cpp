/*
 * Finds the handler for a command text by comparing its beginning with the words of one of two
 * tables, and passes the handler's result back. A new exchange enters through process_buffer and
 * sees only the first table; the second has its own entry point, and its answers travel through
 * the global reply and reply_size. Many rows start with a placeholder that answers 1 until
 * LegacyDispatch_Bind puts a real handler in its place, so binding has to come before the first
 * command that needs it.
 */
#include "legacy_dispatch.h"

#include <cstdio>
#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "link_logs.h"
#include "mailbox_emulation.h"

// One static buffer, so it holds a single answer at a time; reply_size tells how much of it
// counts.
char reply[kLegacyReplySize];
int reply_size = 0;

// A command whose emulation is not part of the program yet fails as a
// command without a handler does.
static int not_bound(char *, int *) { return 1; }

// Prefix matching applies here too: a text starting with "FREADS" lands on the "FREAD" row.
LegacyCommandRow g_FirstLevelCommands[kFirstLevelRows] = {
    {"GETVLMNAME", not_bound}, {"FOPEN", cv1_f_open},   {"FCLOSE", cv1_f_close}, {"FSEEK", cv1_f_seek},
    {"FTELL", cv1_f_tell},     {"FREAD", cv1_f_read},   {"FWRITE", cv1_f_write}, {"REMOVE", not_bound},
    {"RENAME", cv1_rename},    {"GETEVENTMSG", not_bound},
};

// The order matters: the match is by prefix, so "WRITESENSIDX" stands before
// "WRITESENSID".
LegacyCommandRow g_SecondLevelCommands[kSecondLevelRows] = {
    {"RTDATAON", not_bound},         {"TNDATAON", not_bound},         {"TRIGNOW", not_bound},
    {"TNTRIGNOW", not_bound},        {"GETEVENTS", not_bound},        {"INITNEW", not_bound},
    {"INITPARTIAL", not_bound},      {"GETDEFNAME", not_bound},       {"GETSTATUS", not_bound},
    {"GETEEGAIN", not_bound},        {"READSENSID", not_bound},       {"SETGAIN", not_bound},
    {"WRITESENSIDX", not_bound},     {"WRITESENSID", not_bound},      {"SETTIME", not_bound},
    {"GETTIME", not_bound},          {"WIN311START", not_bound},      {"WIN311STOP", not_bound},
    {"CLRBOOT", not_bound},          {"BOOT", not_bound},             {"GETBAUD", not_bound},
    {"SETBAUD", not_bound},          {"GETVLMTYPE", not_bound},       {"GETPWDFILENAME", not_bound},
    {"GETMDSTRING", not_bound},      {"SETMDSTRING", not_bound},      {"SETPWD", not_bound},
    {"GETPWDRIGHTS", not_bound},     {"RENAME_TCP", not_bound},       {"RENAME_BEUI", not_bound},
    {"RESETALARM", not_bound},       {"SYNTSIGNAL", not_bound},       {"FLIKTEST", not_bound},
    {"SETADCLR", not_bound},         {"SETDOAO", not_bound},          {"MOVE", not_bound},
    {"DIR", not_bound},              {"CHANGESECRET", not_bound},     {"ADDRIGHT", not_bound},
    {"GETRIGHT", not_bound},         {"REMOVERIGHT", not_bound},      {"ADDUSER", not_bound},
    {"GETUSER", not_bound},          {"REMOVEUSER", not_bound},       {"GETMEASUREMENT", not_bound},
    {"GETMEASURELIST", not_bound},   {"CHANGEMEASUREMENT", not_bound}, {"SETMEASUREMENT", not_bound},
    {"STARTMEASUREMENT", not_bound}, {"STOPMEASUREMENT", not_bound},  {"REMOVEMEASUREMENT", not_bound},
    {"RESETDATABASE", not_bound},    {"SETGPS", not_bound},           {"GETGPS", not_bound},
    {"ADMINISTER", not_bound},       {"ALCLEAN", not_bound},
};

int identify_and_call_function(char *text, int *length, const LegacyCommandRow *table, int rows) {
  // A negative count must be refused before it is used as an index below and cast to size_t in the
  // loop. A full 64000-byte exchange puts the zero at index 64000, so its buffer needs 64001
  // bytes.
  if (!text || !length || *length < 0) return 1;
  // Handlers read their text up to a zero; without it a short command would
  // be read with the bytes of an earlier, longer one behind it. Every buffer
  // handed in has room for it.
  text[*length] = '\0';
  for (int i = 0; i < rows; i++) {
    size_t n = std::strlen(table[i].word);
    // The length test keeps a text shorter than the word from matching. "writesensid 3" fails on
    // "WRITESENSIDX", where the blank meets the X, and then matches the "WRITESENSID" row.
    if (static_cast<size_t>(*length) >= n && strncasecmp(text, table[i].word, n) == 0)
      return table[i].handler(text, length);
  }
  // Only a text that matches no row is logged; a row still on the placeholder also gives 1, but
  // silently.
  cmd_log(stderr, "Unable to find function for command:", text, *length, 0);
  return 1;
}

// When the result is 1 because no row matched or the row is unbound, the buffer still holds the
// command and the count is unchanged, so check the result before reading an answer from it.
int process_first_level_protocol(char *buffer, int *length) {
  return identify_and_call_function(buffer, length, g_FirstLevelCommands, kFirstLevelRows);
}

int process_second_level_protocol(char *text, int *length) {
  return identify_and_call_function(text, length, g_SecondLevelCommands, kSecondLevelRows);
}

// The second table is not tried as a fallback: "GETGPS" handed in here gives 1.
int process_buffer(char *buffer, int *length) { return process_first_level_protocol(buffer, length); }

// Unlike dispatching, binding compares the whole word and its case, so "WRITESENSID" cannot hit
// the "WRITESENSIDX" row. A null word matches nothing and gives -1.
int LegacyDispatch_Bind(const char *word, LegacyHandler handler) {
  for (LegacyCommandRow *table : {g_FirstLevelCommands, g_SecondLevelCommands}) {
    int rows = table == g_FirstLevelCommands ? kFirstLevelRows : kSecondLevelRows;
    for (int i = 0; i < rows; i++)
      if (word && std::strcmp(table[i].word, word) == 0) {
        // A null handler puts the placeholder back, so the dispatcher can call a row's handler
        // without a null test.
        table[i].handler = handler ? handler : not_bound;
        return 0;
      }
  }
  return -1;
}
