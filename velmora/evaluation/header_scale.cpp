#include "header_scale.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "scale_relation.h"

float getscale(const char *headerLine, const float *gain, int channel) {
  if (!headerLine || !gain) return 1.0f;
  float value = 1.0f;
  // The fourth field follows the third white-space character; each one
  // counts, so a doubled separator shifts the fields.
  if (std::isalnum(static_cast<unsigned char>(headerLine[0]))) {
    int blanks = 0;
    for (int i = 0; i < 100 && headerLine[i]; i++) {
      if (!std::isspace(static_cast<unsigned char>(headerLine[i]))) continue;
      if (++blanks == 3) {
        float read = 0;
        if (std::sscanf(headerLine + i + 1, "%e", &read) == 1) value = read;
        break;
      }
    }
  }
  if (channel >= 1 && channel <= kScaleChannels)
    value *= new_scalefaktor[channel - 1] / new_scalefaktor_abs[channel - 1];
  return value * gain[0];
}

namespace {
// The factor of slot i of a header entry and its gain entry.
float slot_factor(const InfoBuffer *buffer, int header, int gains, int i) {
  const InfoBufferSlot &line = buffer->entries[header].slots[i];
  const InfoBufferSlot &gain = buffer->entries[gains].slots[i];
  if (!line.data || !gain.data) return 1.0f;
  // The header line (at most 128 characters) is followed by the channel,
  // as far as the slot holds them: a slot of only the line has none.
  const long bytes = line.count > 0 && line.element_size > 0 ? static_cast<long>(line.count) * line.element_size : 0;
  const size_t lineBytes = static_cast<size_t>(bytes < long{kHeaderLineSize} ? bytes : long{kHeaderLineSize});
  char text[kHeaderLineSize + 1];
  std::memcpy(text, line.data, lineBytes);
  text[lineBytes] = '\0';
  // The channel number follows as text; a few digits are all it holds.
  char tail[12];
  const char *after = static_cast<const char *>(line.data) + kHeaderLineSize;
  const long afterBytes = bytes > kHeaderLineSize ? bytes - kHeaderLineSize : 0;
  size_t n = 0;
  while (n < sizeof tail - 1 && static_cast<long>(n) < afterBytes && after[n]) {
    tail[n] = after[n];
    n++;
  }
  tail[n] = '\0';
  int channel = -1;
  if (std::sscanf(tail, "%d", &channel) != 1 || channel < 1 || channel > kScaleChannels) channel = -1;
  // A gain slot narrower than one float holds no gain.
  const long gainBytes = gain.count > 0 && gain.element_size > 0 ? static_cast<long>(gain.count) * gain.element_size : 0;
  if (gainBytes < static_cast<long>(sizeof(float))) return getscale(text, nullptr, channel);
  return getscale(text, static_cast<const float *>(gain.data), channel);
}

// Factors of "Header" + suffix into at most `capacity` places; the channel
// count (-1 when the header entry is missing).
int side_factors(const InfoBuffer *buffer, const std::string &suffix, const char *headerName, const char *gainName,
                 float *factors, int capacity) {
  int header = GetInfoBufferFromEvaluationName(buffer, (headerName + suffix).c_str());
  int gains = GetInfoBufferFromEvaluationName(buffer, (gainName + suffix).c_str());
  int channels = header >= 0 ? buffer->entries[header].slot_count : capacity;
  if (channels > kInfoBufferSlots) channels = kInfoBufferSlots;
  if (channels > capacity) channels = capacity;
  for (int i = 0; i < channels; i++)
    factors[i] = header < 0 || gains < 0 ? 1.0f : slot_factor(buffer, header, gains, i);
  return channels;
}
}  // namespace

int header_param(const InfoBuffer *buffer, const char *suffix, float *factors, int capacity) {
  if (!buffer || !factors || capacity <= 0) return 0;
  // The lookup takes a name up to its first blank, so "   " adds nothing.
  std::string tail = suffix ? std::string(suffix).substr(0, 3) : "";
  side_factors(buffer, tail, "Header", "Header_gain", factors, capacity);
  return 0;
}

int header_param_leistung(const InfoBuffer *buffer, float *factors) {
  if (!buffer || !factors) return 0;
  float voltage[4] = {1, 1, 1, 1}, current[4] = {1, 1, 1, 1};
  side_factors(buffer, "", "HeaderUL", "Header_gainUL", voltage, 4);
  int channels = side_factors(buffer, "", "HeaderIL", "Header_gainIL", current, 4);
  for (int i = 0; i < channels; i++) factors[i] = voltage[i] * current[i];
  factors[3] = 1.0f;
  return 0;
}
