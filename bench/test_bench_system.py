#!/usr/bin/env python3
"""scripts/bench-system's table against stand-in benchmark programs.

Each stand-in writes the Google Benchmark JSON a case gives it (the counters
the real programs give); the verdicts are those the goals give for the
numbers, worked out here: a download of 150 MB/s meets ">= 100 MB/s", a
peak of 90 MB misses "<= 2 x 40 MB", three lost values miss "0". A group
whose program is not built is said and the others still run.
"""
import json
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts", "bench-system")

GOOD = {
    "bench_system_recording": [{"name": "BM_RecordingKeepsUpAtTheRunsFactor", "factor": 60, "lost_values": 0,
                                "stored_values": 2500, "simulated_seconds_per_wall_second": 58.0}],
    "bench_system_download": [{"name": "BM_Download", "download_MB_per_second": 150, "written_MB": 80,
                               "largest_file_MB": 40, "program_peak_rss_MB": 60, "cv2app_peak_rss_MB": 20,
                               "cv2app_cpu_seconds": 1.2, "program_cpu_seconds": 0.8}],
    "bench_system_evaluation": [
        {"name": "BM_En50160WeekToThreeOutputs", "seconds": 0.4, "real_time": 400, "time_unit": "ms"},
        {"name": "BM_WeekRmsGraphToPng", "real_time": 30000, "time_unit": "us", "curves": 8, "points": 8064,
         "prep_ms": 5, "format_ms": 2, "png_ms": 20}],
}


def stand_in(folder, program, benchmarks):
    """A program writing these results to --benchmark_out, the one its filter names."""
    path = os.path.join(folder, "bench", program)
    with open(path, "w") as f:
        f.write("#!%s\nimport json, sys\nresults = %r\n" % (sys.executable, benchmarks))
        f.write("out = [a.split('=', 1)[1] for a in sys.argv if a.startswith('--benchmark_out=')][0]\n"
                "wanted = [a.split('=', 1)[1] for a in sys.argv if a.startswith('--benchmark_filter=')]\n"
                "chosen = [b for b in results if not wanted or b['name'].startswith(wanted[0])]\n"
                "json.dump({'benchmarks': chosen}, open(out, 'w'))\n")
    os.chmod(path, 0o755)


def table(programs, *arguments):
    """The script's exit status and its table: figure -> the rest of the line."""
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "bench"))
        for program, benchmarks in programs.items():
            stand_in(build, program, benchmarks)
        core = str(min(os.sched_getaffinity(0)))
        run = subprocess.run([sys.executable, SCRIPT, "--two-cores", core, *arguments], capture_output=True,
                             text=True, env=dict(os.environ, BUILD_DIR=build))
    rows = {}
    for line in run.stdout.splitlines():
        for figure in ("values lost", "simulated seconds", "download through", "program's peak", "cv2app's peak",
                       "EN 50160 week", "RMS graph to PNG", "preparation / formatting", "failed",
                       "cv2app's CPU per MB", "program's CPU per MB"):
            if figure in line:
                rows[figure] = line
    return run.returncode, rows, run.stdout


failures = []
checks = [0]


def check(what, condition, output):
    checks[0] += 1
    if not condition:
        failures.append(what + "\n" + output)


status, rows, out = table(GOOD)
check("every goal met gives status 0", status == 0, out)
check("the loads of both runs are said", "load average" in out and "2 cores" in out, out)
for figure in ("values lost", "download through", "program's peak", "EN 50160 week", "RMS graph to PNG",
               "cv2app's CPU per MB", "program's CPU per MB"):
    check(figure + " met on both runs", figure in rows and rows[figure].rstrip().endswith("yes / yes"), out)
check("the graph's 30000 us read as 30.0 ms", "30.0 ms" in rows.get("RMS graph to PNG", ""), out)
check("the peak's goal is twice the largest file", "(80.0 MB)" in rows.get("program's peak", ""), out)
check("cv2app's CPU reads per MB written", "15.0 ms" in rows.get("cv2app's CPU per MB", ""), out)
check("the program's CPU reads per MB written", "10.0 ms" in rows.get("program's CPU per MB", ""), out)

bad = json.loads(json.dumps(GOOD))
bad["bench_system_recording"][0]["lost_values"] = 3
bad["bench_system_download"][0].update(download_MB_per_second=50, program_peak_rss_MB=90,
                                      cv2app_cpu_seconds=1.7, program_cpu_seconds=1.3)
bad["bench_system_evaluation"][1].update(points=8000)
status, rows, out = table(bad)
check("a missed goal gives status 1", status == 1, out)
for figure in ("values lost", "download through", "program's peak", "RMS graph to PNG", "cv2app's CPU per MB",
               "program's CPU per MB"):
    check(figure + " missed on both runs", figure in rows and rows[figure].rstrip().endswith("NO / NO"), out)
check("the evaluation still meets its goal", rows.get("EN 50160 week", "").rstrip().endswith("yes / yes"), out)

without = {k: v for k, v in GOOD.items() if k != "bench_system_download"}
status, rows, out = table(without)
check("a program not built is said", "missing" in out and "bench_system_download" in out, out)
check("the other groups still run", "values lost" in rows and "EN 50160 week" in rows, out)
status, rows, out = table(without, "download")
check("a named group whose program is not built fails", status == 1 and "values lost" not in rows, out)

broken = json.loads(json.dumps(GOOD))
broken["bench_system_evaluation"][0] = {"name": "BM_En50160WeekToThreeOutputs", "error_occurred": True,
                                        "error_message": "no workbook"}
status, rows, out = table(broken, "evaluation")
check("a benchmark's error is shown and fails", status == 1 and "failed: no workbook" in out, out)

for failure in failures:
    print("FAILED:", failure)
print("%d passed, %d failed" % (checks[0] - len(failures), len(failures)))
sys.exit(1 if failures else 0)
