// Drawing a week of 10-minute values (1008 points x 8 traces) into a graph
// and writing it as PNG, as the graph panel's export does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cvi_render.h"
#include "cvi_testdriver.h"

// Sets up the panel, graph and eight traces once, then times only the repeated PNG export, so
// plotting stays out of the figure.
static void BM_RenderWeekOfTenMinuteValues(benchmark::State &state) {
  cvi_test_reset();
  int panel = NewPanel(0, "bench", 0, 0, 520, 820);
  int graph = NewCtrl(panel, CTRL_GRAPH, "", 10, 10);
  SetCtrlAttribute(panel, graph, ATTR_WIDTH, 800);
  SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 500);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 7.0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  std::vector<double> x(1008), y(1008);
  for (int trace = 0; trace < 8; trace++) {
    for (int k = 0; k < 1008; k++) {
      // 144 ten-minute steps make a day, so x ends at 1007/144, about 6.99, inside the fixed 0 to
      // 7 axis.
      x[k] = k / 144.0;
      // Swings at most 0.4 around 0.5, so it stays within the 0 to 1 axis.
      y[k] = 0.5 + 0.4 * std::sin(k * 0.05 + trace) * std::cos(k * 0.003);
    }
    // The product comes before the mask: the eighth trace's 0x1008400 is cut to 0x008400.
    PlotXY(panel, graph, x.data(), y.data(), 1008, VAL_DOUBLE, VAL_DOUBLE, trace % 2 ? VAL_THIN_STEP : VAL_THIN_LINE,
           VAL_NO_POINT, VAL_SOLID, 1, 0x201080 * (trace + 1) & 0xFFFFFF);
  }
  // The process id keeps simultaneous runs off each other's file.
  std::string file = "/tmp/bench_cvi_render_" + std::to_string(getpid()) + ".png";
  for (auto _ : state) benchmark::DoNotOptimize(cvi_render_ctrl_png(panel, graph, file.c_str()));
  remove(file.c_str());
  cvi_test_reset();
}
BENCHMARK(BM_RenderWeekOfTenMinuteValues)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
