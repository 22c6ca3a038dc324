// The file collections' declarations on the real recorder: a definition
// translated by the program (collections as built, the event triggers left
// out) is accepted capability by capability by cv2app on the daemon's
// simulated recorder, stored and started through the legacy commands, and
// its 10-minute values arrive under the collection's tag and entity number.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon_fixture.h"
#include "translator/def_to_xml.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;
using velmora_cv2app::rows;
using velmora_cv2app::write_file;

int no_event_triggers(kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return 0; }

// The program's translator with its own collection builders and no event
// triggers; undone at the end.
struct CollectionsTranslator {
  CollectionsTranslator() {
    DefinitionBlock_BindTranslator(cv1_def_to_xml);
    g_def_builders = kDefBuilders;
    g_def_builders.trigger = no_event_triggers;
  }
  ~CollectionsTranslator() {
    g_def_builders = kDefBuilders;
    DefinitionBlock_BindTranslator(nullptr);
  }
};

const double kPhaseVoltage = 230.0, kFrequency = 50.0;

// The scenario's phase voltages on the inputs of both systems, starting
// shortly before a 10-minute boundary of the recorder's clock.
std::string scenario() {
  std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:08:30Z\n";
  for (int input : {0, 1, 2, 4, 5, 6})
    text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\nphase = " +
            std::to_string(input % 4 * 120) + "\n";
  return text;
}

// A definition of the measuring system; the sensor scale brings the inputs
// back to their voltages.
std::string definition(int system, int full_cycle) {
  std::string text = "[Hardware]\r\nMessystem\r\n" + std::to_string(system) +
                     "\r\nMeasureVersion\r\n1\r\nnominalVoltage\r\n230\r\nFullCycle\r\n" +
                     std::to_string(full_cycle) + "\r\n";
  for (int input : {1, 2, 3, 5, 6, 7})
    text += "CHSensortype" + std::to_string(input) + "\r\n\"U --- 0.02\"\r\n";
  return text;
}

// The (collection, entity) pairs a command list declares in the file
// collections.
std::set<std::string> declared(const std::string &list) {
  std::set<std::string> found;
  static const std::regex entity("<collection>(EN|TSH|TL|TD)</collection>\\s*<entity>(\\d+)</entity>");
  for (auto m = std::sregex_iterator(list.begin(), list.end(), entity); m != std::sregex_iterator(); ++m)
    found.insert((*m)[1].str() + ":" + (*m)[2].str());
  return found;
}

// The command elements of a command set or its reply, in order, each with
// its text.
std::vector<std::string> commands(const std::string &reply) {
  std::vector<std::string> found;
  for (size_t at = 0; (at = reply.find("<command", at)) != std::string::npos;) {
    size_t end = reply.find("</command>", at);
    if (end == std::string::npos) break;
    found.push_back(reply.substr(at, end - at));
    at = end;
  }
  return found;
}

size_t occurrences(const std::string &text, const std::regex &pattern) {
  return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                           std::sregex_iterator()));
}

class VelmoraCollections : public VelmoraCv2app {
 protected:
  // The first stored value of an entity of the active measurement.
  static bool first_value(const std::string &data, const char *collection, int entity, double *value) {
    const std::vector<std::string> found =
        rows(data, "SELECT Data.Value FROM Data, Capability WHERE Data.CapabilityId = Capability.Id AND "
                   "Capability.Collection = '" + std::string(collection) + "' AND Capability.Entity = " +
                       std::to_string(entity) + " AND Capability.MeasurementId IN "
                       "(SELECT Id FROM Measurement WHERE State = 'active') ORDER BY Data.Id LIMIT 1");
    char *end = nullptr;
    if (found.empty()) return false;
    *value = std::strtod(found[0].c_str(), &end);
    return end != found[0].c_str() && *end == '\0';
  }

  // The recorder's second the active measurement's stored values have
  // reached (0 before the first).
  static long long stored_until(const std::string &data) {
    const std::vector<std::string> found =
        rows(data, "SELECT IFNULL(MAX(Data.Seconds), 0) FROM Data, Capability WHERE Data.CapabilityId = Capability.Id "
                   "AND Capability.MeasurementId IN (SELECT Id FROM Measurement WHERE State = 'active')");
    return found.empty() ? 0 : std::atoll(found[0].c_str());
  }

  void run(int system, int full_cycle) {
    SCOPED_TRACE("system " + std::to_string(system) + ", FullCycle " + std::to_string(full_cycle));
    DaemonProcess daemon({}, Simulator{scenario(), "20"});
    Cv2appOptions options;
    options.share_simulator = true;
    Cv2appProcess app(&daemon, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    ASSERT_NO_FATAL_FAILURE(use(app));
    CollectionsTranslator translator;
    ASSERT_EQ(login_administrator(), "OK");

    // The translation alone, sent as a command set of its own.
    const std::string text = definition(system, full_cycle);
    std::vector<char> buffer(1 << 22);
    std::copy(text.begin(), text.end(), buffer.begin());
    const int length = cv1_def_to_xml(buffer.data(), static_cast<int>(buffer.size()));
    ASSERT_GT(length, 0);
    const std::string list(buffer.data());
    for (const char *type : {"169", "171", "174", "176"})
      EXPECT_NE(list.find("<type>" + std::string(type) + "</type>"), std::string::npos) << type;
    Cv2appReply reply = app.send(std::string("<command_set><user><name>") + Cv2appProcess::Administrator +
                                 "</name><secret>" + Cv2appProcess::AdministratorSecret + "</secret></user>" + list +
                                 "</command_set>");
    ASSERT_TRUE(reply.complete);
    // The reply answers the commands in their order.
    static const std::regex capability("<capability[ >]");
    static const std::regex granted("<success/>\\s*<handle>\\d+</handle>");
    const std::vector<std::string> asked = commands(list), answered = commands(reply.text);
    ASSERT_EQ(answered.size(), asked.size()) << reply.text.substr(0, 4000);
    int collections = 0;
    for (size_t i = 0; i < asked.size(); i++) {
      for (const char *what : {"EN50160 file", "TSH(10MIN) file", "TL(free interval) file", "TD(day average) file"}) {
        if (asked[i].find(std::string(what) + " capabilities") == std::string::npos) continue;
        collections++;
        const size_t capabilities = occurrences(asked[i], capability);
        EXPECT_GT(capabilities, 0u) << what;
        EXPECT_EQ(occurrences(answered[i], granted), capabilities) << what << "\n" << answered[i].substr(0, 4000);
      }
    }
    EXPECT_EQ(collections, 4);

    // Stored and started: a capability row for each declared entity.
    write_file("coll.def", text);
    const std::string stored = line("SETMEASUREMENT coll.def");
    ASSERT_EQ(stored.rfind("OK coll ", 0), 0u) << stored << "\n" << app.log();
    ASSERT_EQ(line("STARTMEASUREMENT coll " + stored.substr(8) + " 0"), "OK") << app.log();
    const std::string data = app.path("data.db");
    std::set<std::string> registered;
    for (const std::string &row :
         rows(data, "SELECT Collection || ':' || Entity FROM Capability WHERE Collection <> '' AND MeasurementId IN "
                    "(SELECT Id FROM Measurement WHERE State = 'active')"))
      registered.insert(row);
    const std::set<std::string> wanted = declared(list);
    EXPECT_EQ(registered, wanted);
    for (const char *tag : {"EN:1", "TSH:94", "TSH:172", "TSH:173", "TL:1", "TD:1"})
      EXPECT_EQ(wanted.count(tag), 1u) << tag;

    // After the first 10-minute boundary: the phase voltage and the
    // frequency's extremes of the interval. They come within three 10-minute
    // intervals of measured samples (the first, partial, is dropped). The
    // daemon measures behind the recorder's clock where a loaded machine
    // cannot give it the factor's pace (at twelve runs side by side the
    // clock was 50 minutes on and the values stored 15), so the wait follows
    // the stored values, never the clock: it ends once they reach past the
    // third interval; the bound only guards against a hang.
    long long began = 0, now = 0;
    ASSERT_TRUE(recorder_seconds(&began));
    double rms = 0, highest = 0, lowest = 0;
    bool arrived = false, measured = false;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(6);
    while (!arrived && !measured && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      measured = stored_until(data) >= began + 3 * 600;
      arrived = first_value(data, "TSH", 94, &rms) && first_value(data, "TSH", 172, &highest) &&
               first_value(data, "TSH", 173, &lowest);
    }
    recorder_seconds(&now);
    ASSERT_TRUE(arrived) << rows(data, "SELECT COUNT(*) FROM Data")[0] << " values stored, measured up to "
                         << stored_until(data) - began << " s, the clock at " << now - began << " s from the start";
    // Amplitudes are stored as mean squares; the reader takes the root.
    EXPECT_NEAR(std::sqrt(rms), kPhaseVoltage, kPhaseVoltage * 0.005);
    EXPECT_NEAR(highest, kFrequency, 0.01);
    EXPECT_NEAR(lowest, kFrequency, 0.01);
  }
};

TEST_F(VelmoraCollections, OneSystemWithHalfCycleRmsOverFullCycles) { run(0, 1); }
TEST_F(VelmoraCollections, TwoSystemsWithHalfCycleRms) { run(1, 0); }

}  // namespace
