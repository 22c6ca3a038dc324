// Builders of the element groups that recur in command sets, and the readers
// that pick values out of a recorder's reply by XPath. Element and attribute
// names are the vocabulary of the recorder's command parser. Numbers are
// written with "%d", "%u" or "%g" only, in the C locale; times as "seconds"
// and "nanoseconds" children, a time of exactly 0 meaning not set.
#pragma once

#include <ctime>

#include "kxp.h"
#include "xml_formatter.h"

// Common elements: the new child's position (description: the new child
// count); 0 when something could not be added.
int kxp_util_add_element(kxp_form_node *node, const char *name, const char *text, const char *attributeName,
                         const char *attributeValue);
int kxp_util_add_description(kxp_form_node *node, const char *text);
int kxp_util_add_user(kxp_form_node *node, const char *name, const char *secret);
int kxp_util_add_command(kxp_form_node *node, const char *type, const char *description);

// Capability requests: the new capability element, null on failure.
kxp_form_node *kxp_util_add_cap(kxp_form_node *node, int id, int type, int channel, unsigned flags, int subindex0,
                                int subindex1, double freeInterval, int freeStart, int samples, double seconds);
// Class statistics (type 103): the limits travel as the bit patterns of
// single floats read as signed integers.
kxp_form_node *kxp_util_add_class(kxp_form_node *node, int id, int is_reference, int channel, int samples,
                                  double lowerLimit, double upperLimit, unsigned flags, double freeInterval,
                                  int freeStart);
// Minimum/maximum statistics: a sub-index only for type 133.
kxp_form_node *kxp_util_add_minmax(kxp_form_node *node, int id, int is_reference, int type, unsigned flags,
                                   int channel, int subindex, double freeInterval, int freeStart, int samples,
                                   double seconds);
// Adds name with "seconds" and "nanoseconds" (the fraction rounded down);
// nothing for a time of 0 or no name. The node given, null on failure.
kxp_form_node *kxp_util_add_time(kxp_form_node *node, const char *name, double time);
kxp_form_node *kxp_util_add_trig_cap(kxp_form_node *node, double pretrigger, double posttrigger,
                                     int posttriggerSamples);
// The storage of a capability or trigger: the database element, or, without
// a collection, the node given (the database then says store="no").
kxp_form_node *kxp_util_add_database(kxp_form_node *node, double begin, double end, const char *collection,
                                     int entity, double pretrigger, double posttrigger, int posttriggerSamples);

// A trigger request; its kind group follows through one of the builders
// below, which answer the trigger's child count (0 on failure).
kxp_form_node *kxp_util_add_trigger(kxp_form_node *node, int id, int type, int channel, int capability,
                                    int subindex0, int subindex1, int notify, int flags, double begin, double end);
int kxp_util_add_trigger_dsi(kxp_form_node *trigger, double level, double hysteresis, double rated, double limit,
                             double holdoff);
int kxp_util_add_trigger_level(kxp_form_node *trigger, int slope, double amount, double hysteresis, double holdoff);
int kxp_util_add_trigger_slew(kxp_form_node *trigger, double delta, double holdoff);
int kxp_util_add_trigger_sinus(kxp_form_node *trigger, double delta, double holdoff);
int kxp_util_add_trigger_phase(kxp_form_node *trigger, double phaseDifference, double holdoff);
int kxp_util_add_trigger_wave(kxp_form_node *trigger, double delta, double holdoff);
int kxp_util_add_trigger_trans(kxp_form_node *trigger, double level, double pretrigger, double holdoff);
int kxp_util_add_trigger_manual(kxp_form_node *trigger, double holdoff);
int kxp_util_add_trigger_time(kxp_form_node *trigger, double time, double repetition);
int kxp_util_add_trigger_compound(kxp_form_node *trigger, const char *combine, double holdoff);

// The result of the first command of a reply, and one capability of it
// (a pattern for "%d").
extern const char res_p[];
extern const char res_cap_p[];

enum { kXpathPathMax = 200 };  // a joined path and its terminating zero

// Reads at most n bytes of the file ("rb"), no terminating zero added; the
// count read, 0 when the file cannot be opened.
int fill_buffer_from_file(const char *path, char *buffer, int n);
// The text of the first node of prefix + suffix, converted to the program's
// Windows-1252 and cut to size - 1: its length; 0 when found but there is no
// destination; -1 without parser, for a path of 200 characters or more, or
// when nothing is found.
int kxp_util_xpath_text(kxp_handle parser, const char *prefix, const char *suffix, char *destination, int size);
// A named attribute of the first node found, converted and cut as the text:
// its length; 0 without destination or when the node's attributes lack the
// name; -1 without parser, for a too long path, when nothing is found or the
// node has no attribute.
int kxp_util_xpath_attribute(kxp_handle parser, const char *path, const char *name, char *destination, int size);
// 1 when prefix + "/success" exists.
int kxp_util_xpath_success(kxp_handle parser, const char *prefix);
// The text of prefix + "/failure" as kxp_util_xpath_text reads it.
int kxp_util_xpath_failure(kxp_handle parser, const char *prefix, char *destination, int size);
// Year, month, day, hours, minutes and seconds below prefix (as the reply
// gives them: year 2006, month 1 to 12); the record is zeroed first. The
// number of parts found.
int kxp_util_xpath_datetime(kxp_handle parser, const char *prefix, struct tm *time);
