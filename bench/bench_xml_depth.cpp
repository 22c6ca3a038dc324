// The cost of parsing a command's element through the path-keyed SAX
// consumer, as a client's document reaches it: a hostile one nested N
// levels deep (800 000 levels are a 5.6 MB document), and an honest one of
// N capability elements a few levels deep, each with its keys looked up.
// CPU time per document is the figure.
#include <benchmark/benchmark.h>

#include <string>

#include "core/TExpatParser.h"
#include "core/TSaxParserConsumer.h"

namespace {

class TCounter {
public:
    void Count(const char *, int) { ++Calls; }
    long Calls = 0;
};

}  // namespace

template <>
const TFunctionHashTable<TCounter>::TEntry TFunctionHashTable<TCounter>::Table[] = {
    {"/command/capability^", &TCounter::Count},
    {"/command/capability/type", &TCounter::Count},
    {"/command/capability/channel", &TCounter::Count},
    {"/command/capability/database/collection", &TCounter::Count},
    {"/command/capability/database/entity", &TCounter::Count},
    {nullptr, nullptr},
};

namespace {

void Parse(benchmark::State &state, const std::string &document)
{
    long calls = 0;
    bool parsed = false;
    for (auto _ : state) {
        TCounter counter;
        TSaxParserConsumer<TCounter> consumer(&counter, "");
        TExpatParser parser(&document, nullptr, &consumer);
        parsed = parser.Parse();
        calls = counter.Calls;
        benchmark::DoNotOptimize(calls);
    }
    state.counters["parsed"] = parsed ? 1 : 0;
    state.counters["calls"] = static_cast<double>(calls);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

void BM_DeepDocument(benchmark::State &state)
{
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    std::string document = "<command>";
    document.reserve(depth * 7 + 32);
    for (std::size_t i = 0; i < depth; ++i)
        document += "<a>";
    for (std::size_t i = 0; i < depth; ++i)
        document += "</a>";
    document += "</command>";
    Parse(state, document);
}
BENCHMARK(BM_DeepDocument)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);

void BM_CapabilityRequest(benchmark::State &state)
{
    std::string document = "<command type='request_capability'>";
    for (int64_t i = 0; i < state.range(0); ++i)
        document += "<capability><type>3</type><channel>" + std::to_string(i % 8) +
                    "</channel><flags>2</flags><database><collection>U</collection><entity>" + std::to_string(i) +
                    "</entity></database></capability>";
    document += "</command>";
    Parse(state, document);
}
BENCHMARK(BM_CapabilityRequest)->Arg(256)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
