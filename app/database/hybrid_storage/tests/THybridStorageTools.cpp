/*
 * Builds test input and turns both a data file and the expected samples into text, so that a test
 * can compare two strings. DataFileRecords gets its text from a script run through Python, while
 * RecordLines formats samples in memory. A failed script yields a marked string instead of an
 * exception, so the comparison shows its output.
 */
#include "THybridStorageTools.h"

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

TSample MakeSample(double value, int seconds, int nanoseconds, unsigned status)
{
    TSample sample;
    sample.Value = value;
    sample.Seconds = seconds;
    sample.Nanoseconds = nanoseconds;
    sample.Status = status;
    return sample;
}

TReadData MakeBlock(int capabilityId, const std::vector<TSample> &samples, int lost)
{
    TReadData block;
    block.Reserve(static_cast<uint32_t>(samples.size()));
    block.CapabilityId = capabilityId;
    block.Samples = static_cast<int32_t>(samples.size());
    block.LostSamples = lost;
    for (size_t i = 0; i < samples.size(); ++i)
        block.Buffer[i] = samples[i];
    return block;
}

std::string Python(const std::string &script, const std::string &arguments)
{
    std::string command = std::string("python3 ") + PQ_HYBRID_TESTS_DIR + "/" + script + " " + arguments;
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // pclose waits for the script and gives its exit status; a pipe that never opened counts as
    // failure.
    int status = pipe == nullptr ? -1 : pclose(pipe);
    return status == 0 ? output : "FAILED: " + output;
}

std::string DataFileRecords(const std::string &path)
{
    return Python("read_data_file.py", "'" + path + "'");
}

std::string RecordLines(const std::vector<TSample> &samples)
{
    std::ostringstream text;
    for (const TSample &s : samples) {
        // Python's repr of a float: integral values print with ".0".
        std::ostringstream value;
        // 17 significant digits tell any two different doubles apart.
        value.precision(17);
        value << s.Value;
        std::string v = value.str();
        // 3 prints as "3" and becomes "3.0"; 2.5 stays as it is.
        if (v.find_first_of(".e") == std::string::npos)
            v += ".0";
        text << v << ' ' << s.Seconds << ' ' << s.Nanoseconds << ' ' << s.Status << '\n';
    }
    return text.str();
}

long long FileLength(const std::string &path)
{
    struct stat status;
    // -1 keeps a missing file apart from an empty one, which gives 0.
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
