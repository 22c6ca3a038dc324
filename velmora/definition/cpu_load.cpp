// Working values are 32-bit floats: every step is formed in double precision
// and stored back into its float, as the recorder initialisation has always
// computed it; comparisons with 1e9 and 1.0 are made in double precision.
// A key missing from the definition (only a faulty template lacks one)
// counts as off, and is logged.
#include "cpu_load.h"

#include <cmath>
#include <cstdio>

#include "def_registry.h"

namespace {

const double kOff = 1e9;  // a threshold or period at or above this is off

struct Vector {
  const char *key;
  int count;
  double weight;  // added in double precision, as the constants are written
  int firstMark;  // -1: no channel marks
};

void missing(const char *key) { std::fprintf(stderr, "cpu load: definition key \"%s\" missing; counted as off\n", key); }

int read_switch(const char *key) {
  int value = 0;
  if (get_int(key, 1, &value) == 2) missing(key);
  return value;
}

float read_float(const char *key, float preset) {
  float value = preset;
  if (get_float(key, 1, &value) == 2) missing(key);
  return value;
}

// Reads the vector into the shared array (preset to off) and adds the
// weight for every active element, setting its channel mark.
float add_vector(const Vector &v, float sum, float *shared, int *marks) {
  for (int i = 0; i < 12; i++) shared[i] = static_cast<float>(kOff);
  if (get_float(v.key, v.count, shared) == 2) missing(v.key);
  for (int i = 0; i < v.count; i++) {
    if (static_cast<double>(shared[i]) >= kOff) continue;
    if (v.firstMark >= 0) marks[v.firstMark + i] = 1;
    sum = static_cast<float>(static_cast<double>(sum) + v.weight);
  }
  return sum;
}

float halved_by_interval(float share, int meanInterval) {
  if (meanInterval > 500) share = static_cast<float>(share * 0.5);
  if (meanInterval > 5000) share = static_cast<float>(share * 0.5);
  return share;
}

const Vector kRmsVectors[] = {
    {"RmsTrigvect", 12, 0.2, -1},        {"RmsTrigvectMax", 12, 0.2, -1},      {"RmsTrigvectdU", 12, 0.2, -1},
    {"deltaRmsTrigvectMin", 6, 0.2, -1}, {"deltaRmsTrigvectMax", 6, 0.2, -1}, {"deltaRmsTrigvectDelta", 6, 0.2, -1},
};
const Vector kWaveformVectors[] = {
    {"XtTrigvect", 8, 1.25, 0}, {"XtTrigvectA", 8, 3.0, 0},   {"XtTrigvectB", 8, 1.25, 0},    {"XtTrigvectC", 8, 1.25, 0},
    {"XtTrigvectD", 8, 3.0, 0}, {"deltaXtdelta", 6, 3.0, 8}, {"deltaXtpeak", 6, 1.25, 8},
};

}  // namespace

int check_cv2_cpu(int flag) {
  if (flag) return -1;
  float total = 40.0f, a = 0.0f, b = 0.0f;
  float shared[12];
  int marks[14] = {0};
  for (const Vector &v : kRmsVectors) a = add_vector(v, a, shared, marks);
  int meanInterval = read_switch("MeanInterval");
  a = halved_by_interval(a, meanInterval);
  total = static_cast<float>(static_cast<double>(total) + a);

  for (const Vector &v : kWaveformVectors) b = add_vector(v, b, shared, marks);
  int x = read_switch("HarmTrigXtOrNot") | read_switch("RmsTrigXtOrNot") | read_switch("XtTrigXtOrNot") |
          read_switch("RndTrigXtOrNot");
  int transXt = read_switch("TransTrigXtOrNot");
  float period = read_float("TimeTrgPeriod", static_cast<float>(kOff));
  bool timeTrigger = static_cast<double>(period) < kOff;
  int timeXt = read_switch("TimeTrigXtOrNot");
  int waveformStarted = x | transXt | (timeTrigger ? timeXt : 0);
  for (int m = 0; m < 14; m++)
    if (marks[m] || (m < 8 && waveformStarted)) b = static_cast<float>(static_cast<double>(b) + 0.75);
  total = static_cast<float>(static_cast<double>(total) + b);

  float c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  int rms = read_switch("RmsTrigRmsOrNot") | read_switch("XtTrigRmsOrNot") | read_switch("TransTrigMwOrNot") |
            (timeTrigger ? read_switch("TimeTrigMwOrNot") : 0) | read_switch("RecRmsCont");
  if (rms) c1 = 7.0f;
  c1 = halved_by_interval(c1, meanInterval);
  int rnd = read_switch("RndTrigRndOrNot") | (timeTrigger ? read_switch("TimeTrigRndOrNot") : 0);
  if (rnd) c2 = 7.0f;
  if (static_cast<double>(read_float("RundInterval2k", 0.0f)) > 1.0) c2 = static_cast<float>(c2 * 0.5);
  int harm = read_switch("HarmTrigTvsOrNot") | (timeTrigger ? read_switch("TimeTrigTvsOrNot") : 0) |
             read_switch("RecHarmCont");
  if (harm) c3 = 12.0f;
  if (static_cast<double>(read_float("HarmInterval2k", 0.0f)) > 1.0) c3 = static_cast<float>(c3 * 0.5);
  if (x | (timeTrigger ? timeXt : 0)) c4 = 15.0f;  // the transient trigger's waveforms are not counted here
  double root = std::sqrt(static_cast<double>(c1) * c1 + static_cast<double>(c2) * c2 +
                          static_cast<double>(c3) * c3 + static_cast<double>(c4) * c4);
  total = static_cast<float>(static_cast<double>(total) + root);
  return static_cast<int>(std::floor(static_cast<double>(total)));
}
