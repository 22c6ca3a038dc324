// The one list of which translator answers which command word.
#include "cv1_bindings.h"

#include "cv1_active_measurement.h"
#include "cv1_def_add_trigger.h"
#include "cv1_device_commands.h"
#include "cv1_measurement_commands.h"
#include "cv1_pwd_file.h"
#include "cv1_security_commands.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "online_stream.h"
#include "translator/def_to_xml.h"

namespace {

// Every handler takes the command text and a pointer to its length. A word here takes effect only
// if the dispatcher has a row for the same word, so a new command needs both; a word without one
// is counted by Cv1Commands_Bind.
const LegacyCommandRow kTranslators[] = {
    {"STOPMEASUREMENT", cv1_stop_measurement},
    {"REMOVEMEASUREMENT", cv1_remove_measurement},
    {"STARTMEASUREMENT", cv1_start_measurement},
    {"GETMEASUREMENT", cv1_get_measurement},
    {"GETMEASURELIST", cv1_get_measurement_list},
    {"RESETDATABASE", cv1_reset_database},
    {"SETMEASUREMENT", cv1_set_measurement},
    {"SETMDSTRING", cv1_set_md_string},
    {"GETMDSTRING", cv1_get_md_string},
    {"RESETALARM", cv1_reset_alarm},
    {"RENAME_TCP", cv1_rename_tcp},
    {"RENAME_BEUI", cv1_rename_beui},
    {"GETUSER", cv1_get_user},
    {"GETRIGHT", cv1_get_right},
    {"ADDUSER", cv1_add_user},
    {"REMOVEUSER", cv1_remove_user},
    {"ADDRIGHT", cv1_add_right},
    {"REMOVERIGHT", cv1_remove_right},
    {"CHANGESECRET", cv1_change_secret},
    {"SETPWD", cv1_set_pwd},
    {"GETPWDRIGHTS", cv1_get_pwd_rights},
    {"GETPWDFILENAME", cv1_get_pwd_filename},
    {"REMOVE", cv1_remove},
    {"GETDEFNAME", cv1_get_def_name},
    {"CHANGEMEASUREMENT", cv1_change_measurement},
    {"INITNEW", cv1_init_new},
    {"INITPARTIAL", cv1_init_partial},
    {"ALCLEAN", cv1_al_clean},
    {"MOVE", cv1_move},
    {"SETTIME", cv1_set_time},
    {"GETTIME", cv1_get_time},
    {"GETSTATUS", cv1_get_status},
    {"SETGPS", cv1_set_gps},
    {"GETGPS", cv1_get_gps},
    {"SETGAIN", cv1_set_gain},
    {"GETEEGAIN", cv1_get_ee_gain},
    {"READSENSID", cv1_read_sens_id},
    {"WRITESENSIDX", cv1_write_sens_id_x},
    {"WRITESENSID", cv1_write_sens_id},
    {"GETVLMTYPE", cv1_get_vlm_type},
    {"ADMINISTER", cv1_administer},
    {"CLRBOOT", cv1_clr_boot},
    {"BOOT", cv1_boot},
    {"GETBAUD", cv1_get_baud},
    {"WIN311START", cv1_win_31_start},
    {"WIN311STOP", cv1_win_31_stop},
    {"SYNTSIGNAL", cv1_synt_signal},
    {"SETDOAO", cv1_set_do_ao},
    {"SETBAUD", cv1_set_baud},
    {"SETADCLR", cv1_set_ad_clr},
    {"FLIKTEST", cv1_flik_test},
    {"GETVLMNAME", cv1_get_vlm_name},
    {"RTDATAON", cv1_rt_data_on},
    {"TNDATAON", cv1_tn_data_on},
    {"TRIGNOW", cv1_trig_now},
    {"TNTRIGNOW", cv1_tn_trig_now},
    {"DIR", cv1_dir},
};

// The file kind's open function is given a name, but the definition file is opened without it: the
// open and close functions work on the emulated file alone.
int open_def(const char *, FILE **file, const char *mode) { return cv1_open_emulated_def_file(file, mode); }
int close_def(FILE **file) { return cv1_close_emulated_def_file(file); }
// Unlike the definition and password files, this one is opened by the name it is given.
int open_ndf(const char *baseName, FILE **file, const char *mode) { return cv1_open_ndf_file(baseName, file, mode); }
// The close function returns nothing while the table needs an int, so this wrapper always reports
// 0.
int close_ndf(FILE **file) {
  cv1_close_ndf_file(file);
  return 0;
}
// The name is dropped here too, which lets kinds 7 and 8 share one open and one close function.
int open_pwd(const char *, FILE **file, const char *mode) { return cv1_open_pwd_file(file, mode); }
int open_pwd_tmp(const char *, FILE **file, const char *mode) { return cv1_open_pwd_tmp_file(file, mode); }

// The local files behind the definition and password file kinds, and the
// version file's answer from the recorder.
const struct {
  // The number under which MailboxEmulation_SetKindOps files the operations; each kind has one
  // row, and the rows need not be in numerical order.
  int kind;
  // The slots are filled by position: open first, close second, and third the reader that kind 6
  // uses to answer without a local file. A null slot means this layer supplies no function for
  // that operation. Kind 3 has just a close, the same one as kind 4.
  EmulKindOps ops;
} kFileKinds[] = {
    {3, {nullptr, close_def, nullptr, nullptr, nullptr}},
    {4, {open_def, close_def, nullptr, nullptr, nullptr}},
    {5, {open_ndf, close_ndf, nullptr, nullptr, nullptr}},
    {7, {open_pwd, cv1_close_pwd_file, nullptr, nullptr, nullptr}},
    {8, {open_pwd, cv1_close_pwd_file, nullptr, nullptr, nullptr}},
    {9, {open_pwd_tmp, cv1_close_pwd_tmp_file, nullptr, nullptr, nullptr}},
    {6, {nullptr, nullptr, cv1_read_version_file, nullptr, nullptr}},
};

}  // namespace

// An unmatched word does not stop the binding: with two words unknown to the dispatcher the result
// is 2 and all the others are bound. The file kinds and translators below are set in either case,
// so a non-zero result does not mean that nothing was attached.
int Cv1Commands_Bind(void) {
  int missing = 0;
  for (const auto &row : kTranslators)
    if (LegacyDispatch_Bind(row.word, row.handler) != 0) missing++;
  for (const auto &row : kFileKinds) MailboxEmulation_SetKindOps(row.kind, row.ops);
  // The definition translation reaches its trigger builder through this shared table, and
  // cv1_def_add_trigger in turn uses the table's trg_TVS and trg_MW entries for two of its
  // collections.
  g_def_builders.trigger = cv1_def_add_trigger;
  DefinitionBlock_BindTranslator(cv1_def_to_xml);  // set_measurement and change_measurement send translations
  return missing;
}
