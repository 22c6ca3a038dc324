// The command-set builders. A builder stops at the first addition that fails;
// what it added stays in the tree, which the caller frees as a whole.
#include "xml_utils.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "xml_text.h"

namespace {

// Turns the 1-based position from kxp_form_add_child into the node, and its failure value 0 into
// null. The children array is read after the addition has returned, so it is the current one.
kxp_form_node *last_child(kxp_form_node *node, int position) {
  return position > 0 ? node->children[position - 1] : nullptr;
}

// A null node gives null, so builders can chain calls and test the last result alone.
kxp_form_node *add(kxp_form_node *node, const char *name, const char *text) {
  return node ? last_child(node, kxp_form_add_child(node, name, text)) : nullptr;
}

// The empty text, as opposed to null, makes the formatter write a tag pair.
kxp_form_node *container(kxp_form_node *node, const char *name) { return add(node, name, ""); }

bool add_text(kxp_form_node *node, const char *name, const std::string &text) {
  return add(node, name, text.c_str()) != nullptr;
}

// Also fails for a value that holds both quote characters, which kxp_form_add_attribute refuses.
bool add_attribute(kxp_form_node *node, const char *name, const std::string &value) {
  return node && kxp_form_add_attribute(node, name, value.c_str()) > 0;
}

const char *yes_no(int flag) { return flag ? "yes" : "no"; }

// A capability element with its id.
kxp_form_node *capability(kxp_form_node *node, int id) {
  kxp_form_node *cap = container(node, "capability");
  // Null here can also mean that the element was added but its id was not; the element then stays
  // in the tree without one.
  return cap && add_attribute(cap, "id", xml_number(id)) ? cap : nullptr;
}

// The id tells the sub-indexes apart: callers use "0" for the first and "1" for the second.
bool add_value(kxp_form_node *subindex, const char *id, int value) {
  kxp_form_node *v = add(subindex, "value", xml_number(value).c_str());
  return v && add_attribute(v, "id", id);
}

// Both children are written even when they are 0; leaving the group out is the caller's decision.
bool add_free(kxp_form_node *node, double interval, int start) {
  kxp_form_node *f = container(node, "free");
  return f && add_text(f, "interval", xml_number(interval)) && add_text(f, "start", xml_number(start));
}

// The single float's bit pattern as a signed integer.
int float_bits(double value) {
  // The value is narrowed to a float first, then its bytes are copied, since reading the float
  // through an int pointer would break the aliasing rules. 1.0 is 0x3F800000 and gives 1065353216;
  // -1.0 has the sign bit set and gives -1082130432.
  float f = static_cast<float>(value);
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Adds a trigger kind: its element and the named doubles in order; the
// trigger's child count.
int trigger_kind(kxp_form_node *trigger, const char *kind, std::initializer_list<std::pair<const char *, double>> values) {
  kxp_form_node *k = container(trigger, kind);
  if (!k) return 0;
  for (const auto &v : values)
    if (!add_text(k, v.first, xml_number(v.second))) return 0;
  // The kind element was just added, so the count is at least 1 and cannot be mistaken for the 0
  // of a failure.
  return trigger->child_count;
}

}  // namespace

int kxp_util_add_element(kxp_form_node *node, const char *name, const char *text, const char *attributeName,
                         const char *attributeValue) {
  if (!node) return 0;
  int position = kxp_form_add_child(node, name, text);
  if (position == 0) return 0;
  // Without attributeName the element alone is enough. A name with a null value fails, because
  // kxp_form_add_attribute refuses it.
  if (attributeName && kxp_form_add_attribute(node->children[position - 1], attributeName, attributeValue) == 0)
    return 0;
  return position;
}

int kxp_util_add_description(kxp_form_node *node, const char *text) {
  return node ? kxp_form_add_child(node, "description", text) : 0;
}

int kxp_util_add_user(kxp_form_node *node, const char *name, const char *secret) {
  if (!node) return 0;
  int position = kxp_form_add_child(node, "user", "");
  if (position == 0) return 0;
  // The name and secret go below user, not node, so the position taken above still holds when it
  // is returned.
  kxp_form_node *user = node->children[position - 1];
  if (!add(user, "name", name) || !add(user, "secret", secret)) return 0;
  return position;
}

int kxp_util_add_command(kxp_form_node *node, const char *type, const char *description) {
  // type must be tested here: add_attribute takes a std::string, and building one from null is
  // undefined.
  if (!node || !type) return 0;
  int position = kxp_form_add_child(node, "command", "");
  if (position == 0) return 0;
  kxp_form_node *command = node->children[position - 1];
  if (!add_attribute(command, "type", type) || kxp_util_add_description(command, description) == 0) return 0;
  return position;
}

kxp_form_node *kxp_util_add_cap(kxp_form_node *node, int id, int type, int channel, unsigned flags, int subindex0,
                                int subindex1, double freeInterval, int freeStart, int samples, double seconds) {
  // A null node needs no test of its own: it passes through container and comes back as a null
  // cap.
  kxp_form_node *cap = capability(node, id);
  if (!cap || !add_text(cap, "type", xml_number(type)) || !add_text(cap, "channel", xml_number(channel)))
    return nullptr;
  // In this builder a 0 for flags, sub-indexes, free values, samples or seconds means not given,
  // and its element is left out, apart from the pairings below. Type and channel are written even
  // when 0.
  if (flags != 0 && !add_text(cap, "flags", xml_number(flags))) return nullptr;
  // Index 0 is written whenever the group exists, index 1 only when it is not 0. The pair (0, 5)
  // gives the values 0 and 5, (3, 0) gives 3 alone, and (0, 0) gives no group.
  if (subindex0 != 0 || subindex1 != 0) {
    kxp_form_node *s = container(cap, "subindex");
    if (!s || !add_value(s, "0", subindex0)) return nullptr;
    if (subindex1 != 0 && !add_value(s, "1", subindex1)) return nullptr;
  }
  // One value that is not 0 brings both: an interval of 0.5 with start 0 writes "0.5" and "0".
  if ((freeInterval != 0.0 || freeStart != 0) && !add_free(cap, freeInterval, freeStart)) return nullptr;
  // The size element is added even when samples and seconds are both 0; it then stays empty.
  kxp_form_node *size = container(cap, "size");
  if (!size) return nullptr;
  if (samples != 0 && !add_text(size, "samples", xml_number(samples))) return nullptr;
  if (seconds != 0.0 && !add_text(size, "seconds", xml_number(seconds))) return nullptr;
  return cap;
}

kxp_form_node *kxp_util_add_class(kxp_form_node *node, int id, int is_reference, int channel, int samples,
                                  double lowerLimit, double upperLimit, unsigned flags, double freeInterval,
                                  int freeStart) {
  kxp_form_node *cap = capability(node, id);
  if (!cap || !add_text(cap, "type", "103")) return nullptr;
  kxp_form_node *ch = add(cap, "channel", xml_number(channel).c_str());
  if (!ch || !add_attribute(ch, "is_reference", yes_no(is_reference))) return nullptr;
  if (flags != 0 && !add_text(cap, "flags", xml_number(flags))) return nullptr;
  // Both limits are written whatever their value, since 0.0 is a usable limit; its bit pattern is
  // the integer 0. The lower limit has id "0" and the upper id "1", so swapping the two would
  // reverse the range.
  kxp_form_node *s = container(cap, "subindex");
  if (!s || !add_value(s, "0", float_bits(lowerLimit)) || !add_value(s, "1", float_bits(upperLimit))) return nullptr;
  // The free group and the samples below are written even when 0, whereas kxp_util_add_cap leaves
  // them out.
  if (!add_free(cap, freeInterval, freeStart)) return nullptr;
  kxp_form_node *size = container(cap, "size");
  if (!size || !add_text(size, "samples", xml_number(samples))) return nullptr;
  return cap;
}

kxp_form_node *kxp_util_add_minmax(kxp_form_node *node, int id, int is_reference, int type, unsigned flags,
                                   int channel, int subindex, double freeInterval, int freeStart, int samples,
                                   double seconds) {
  kxp_form_node *cap = capability(node, id);
  if (!cap || !add_text(cap, "type", xml_number(type))) return nullptr;
  kxp_form_node *ch = add(cap, "channel", xml_number(channel).c_str());
  if (!ch || !add_attribute(ch, "is_reference", yes_no(is_reference))) return nullptr;
  if (flags != 0 && !add_text(cap, "flags", xml_number(flags))) return nullptr;
  if (type == 133) {
    kxp_form_node *s = container(cap, "subindex");
    // If the container failed, s is null and add passes that on, so the test of v covers both
    // steps. The reference flag is repeated on the value, as the sub-index of this type carries it
    // along with the channel.
    kxp_form_node *v = add(s, "value", xml_number(subindex).c_str());
    if (!v || !add_attribute(v, "id", "0") || !add_attribute(v, "is_reference", yes_no(is_reference))) return nullptr;
  }
  if (!add_free(cap, freeInterval, freeStart)) return nullptr;
  kxp_form_node *size = container(cap, "size");
  if (!size || !add_text(size, "samples", xml_number(samples))) return nullptr;
  // Samples are written even when 0, seconds only when set.
  if (seconds != 0.0 && !add_text(size, "seconds", xml_number(seconds))) return nullptr;
  return cap;
}

kxp_form_node *kxp_util_add_time(kxp_form_node *node, const char *name, double time) {
  if (!node) return nullptr;
  // Nothing to write counts as success: the node comes back, so callers can treat null as failure
  // without testing for an unset time first.
  if (time == 0.0 || !name || !*name) return node;
  // The recorder counts seconds in 32 bits: a time it cannot hold (or no
  // number at all) is refused rather than written wrapped.
  if (!(time > -2147483648.0 && time < 2147483648.0)) return nullptr;
  kxp_form_node *t = container(node, name);
  if (!t) return nullptr;
  double whole = 0.0;
  // modf cuts toward zero and gives both parts the sign of the time: 2.25 becomes 2 and 250000000,
  // -1.5 becomes -1 and -500000000. The range test above must come first, because converting a
  // double that does not fit into an int is undefined.
  double fraction = std::modf(time, &whole);
  int seconds = static_cast<int>(whole);
  int nanoseconds = static_cast<int>(std::floor(fraction * 1000000000.0));
  if (!add_text(t, "seconds", xml_number(seconds)) || !add_text(t, "nanoseconds", xml_number(nanoseconds)))
    return nullptr;
  return node;
}

kxp_form_node *kxp_util_add_trig_cap(kxp_form_node *node, double pretrigger, double posttrigger,
                                     int posttriggerSamples) {
  if (!node) return nullptr;
  // With no value set the node is returned unchanged, which is success.
  if (pretrigger == 0.0 && posttrigger == 0.0 && posttriggerSamples == 0) return node;
  if (!kxp_util_add_time(node, "pretrigger", pretrigger)) return nullptr;
  // A sample count wins over the time: with posttrigger 2.0 and 500 samples, only "samples" with
  // 500 is written. With a count of 0 or less the time is used, and a time of 0 then adds nothing.
  if (posttriggerSamples > 0) {
    kxp_form_node *post = container(node, "posttrigger");
    if (!post || !add_text(post, "samples", xml_number(posttriggerSamples))) return nullptr;
    return node;
  }
  return kxp_util_add_time(node, "posttrigger", posttrigger);
}

kxp_form_node *kxp_util_add_database(kxp_form_node *node, double begin, double end, const char *collection,
                                     int entity, double pretrigger, double posttrigger, int posttriggerSamples) {
  kxp_form_node *db = container(node, "database");
  if (!db) return nullptr;
  // Without a collection the times, entity and trigger values are all ignored. An empty collection
  // is not null and so takes the full path below. Callers that go on adding to the result must
  // know which case they have, as it is the database in one and its parent in the other.
  if (!collection) return add_attribute(db, "store", "no") ? node : nullptr;
  // Times of 0 leave no element, while the entity is written even when 0.
  if (!kxp_util_add_time(db, "begin", begin) || !kxp_util_add_time(db, "end", end) ||
      !add(db, "collection", collection) || !add_text(db, "entity", xml_number(entity)) ||
      !kxp_util_add_trig_cap(db, pretrigger, posttrigger, posttriggerSamples))
    return nullptr;
  return db;
}

kxp_form_node *kxp_util_add_trigger(kxp_form_node *node, int id, int type, int channel, int capability,
                                    int subindex0, int subindex1, int notify, int flags, double begin, double end) {
  // The parameter capability hides the helper of that name in this function, so the helper cannot
  // be called here.
  kxp_form_node *t = container(node, "trigger");
  if (!t || !add_attribute(t, "id", xml_number(id)) || !add_text(t, "type", xml_number(type)) ||
      !add_text(t, "channel", xml_number(channel)) || !add_text(t, "capability", xml_number(capability)))
    return nullptr;
  // Once either sub-index is set both are written: (3, 0) gives 3 and 0, where kxp_util_add_cap
  // would write 3 alone.
  if (subindex0 != 0 || subindex1 != 0) {
    kxp_form_node *s = container(t, "subindex");
    if (!s || !add_value(s, "0", subindex0) || !add_value(s, "1", subindex1)) return nullptr;
  }
  // Notify and flags are written even when 0; begin and end are left out at 0.
  if (!add_text(t, "notify", xml_number(notify)) || !add_text(t, "flags", xml_number(flags)) ||
      !kxp_util_add_time(t, "begin", begin) || !kxp_util_add_time(t, "end", end))
    return nullptr;
  return t;
}

int kxp_util_add_trigger_dsi(kxp_form_node *trigger, double level, double hysteresis, double rated, double limit,
                             double holdoff) {
  // The list order is the order in the document, and zeros are written too.
  return trigger_kind(trigger, "dsi",
                      {{"level", level}, {"hysteresis", hysteresis}, {"rated", rated}, {"limit", limit}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_level(kxp_form_node *trigger, int slope, double amount, double hysteresis, double holdoff) {
  kxp_form_node *k = container(trigger, "level");
  // The slope goes through the integer form of xml_number. trigger_kind would carry it as a double
  // and so keep just six digits.
  if (!k || !add_text(k, "slope", xml_number(slope)) || !add_text(k, "amount", xml_number(amount)) ||
      !add_text(k, "hysteresis", xml_number(hysteresis)) || !add_text(k, "holdoff", xml_number(holdoff)))
    return 0;
  return trigger->child_count;
}

int kxp_util_add_trigger_slew(kxp_form_node *trigger, double delta, double holdoff) {
  return trigger_kind(trigger, "slew", {{"delta", delta}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_sinus(kxp_form_node *trigger, double delta, double holdoff) {
  // The element is called "form", unlike the function; the string is what the recorder's parser
  // reads, so it must not be changed to match.
  return trigger_kind(trigger, "form", {{"delta", delta}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_phase(kxp_form_node *trigger, double phaseDifference, double holdoff) {
  // The phase difference travels under the name "dphi".
  return trigger_kind(trigger, "phase", {{"dphi", phaseDifference}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_wave(kxp_form_node *trigger, double delta, double holdoff) {
  // Here too the names differ: the wave trigger is written as "change".
  return trigger_kind(trigger, "change", {{"delta", delta}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_trans(kxp_form_node *trigger, double level, double pretrigger, double holdoff) {
  // This pretrigger is one plain "%g" number inside the kind element, not the seconds and
  // nanoseconds group that kxp_util_add_trig_cap writes, and it is written even when 0.
  return trigger_kind(trigger, "transient", {{"level", level}, {"pretrigger", pretrigger}, {"holdoff", holdoff}});
}

int kxp_util_add_trigger_manual(kxp_form_node *trigger, double holdoff) {
  return trigger_kind(trigger, "manual", {{"holdoff", holdoff}});
}

int kxp_util_add_trigger_time(kxp_form_node *trigger, double time, double repetition) {
  // The recorder reads the period, as the start, in seconds and nanoseconds.
  if (!trigger || !kxp_util_add_time(trigger, "time", time) || !kxp_util_add_time(trigger, "repetition", repetition))
    return 0;
  // There is no kind element here: time and repetition hang directly on the trigger. If both are 0
  // nothing is added, yet the result is not 0 for a trigger from kxp_util_add_trigger, which has
  // at least 5 children. A time of 3600 on such a trigger makes it 6.
  return trigger->child_count;
}

int kxp_util_add_trigger_compound(kxp_form_node *trigger, const char *combine, double holdoff) {
  kxp_form_node *k = container(trigger, "compound");
  // A null combine is turned into an empty text, so the element is still written, as a tag pair.
  if (!k || !add_attribute(k, "is_reference", "yes") || !add(k, "combine", combine ? combine : "") ||
      !add_text(k, "holdoff", xml_number(holdoff)))
    return 0;
  return trigger->child_count;
}
