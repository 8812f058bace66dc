#!/usr/bin/env python3
"""Runs the start-up probes and prints every benchmark figure as a ratio against its reference.

The canvas and window figures come from the JSON files that the Google Benchmark programs
wrote; each figure's reference was measured in the same run. The start-up probes run here, in
turns so that a slow patch of the machine hits each alike, each run in a fresh empty working
directory on Qt's offscreen platform; their medians are compared. Given the Windows probes and
the command that runs them (Wine, on a display the caller provides), the Windows build's fast
run and start-up are measured the same way. The browser build's rows, which web_figures.py
measures with the helpers here, follow the table.
"""

import argparse
import functools
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

SURFACE_BYTES = 300 * 200 * 4  # the default drawing area, four bytes a pixel
FAST_RUN_FLOOR_MS = 272 * 10.0


def load_times(path):
    """Benchmark name -> (real time in ns, counters), the median where there are repetitions."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    runs, medians = {}, {}
    with open(path, encoding="utf-8") as f:
        for b in json.load(f)["benchmarks"]:
            name = b["run_name"] if "run_name" in b else b["name"]
            value = (b["real_time"] * scale[b["time_unit"]], b)
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = value
            else:
                runs.setdefault(name, value)
    runs.update(medians)
    return runs


def find(times, prefix):
    for name, value in times.items():
        if name.startswith(prefix):
            return value
    sys.exit(f"report.py: no result for {prefix}")


def run_probe(program):
    """Milliseconds from just before the start to the first painted frame, and peak RSS in kB."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(prefix="qmw260-probe-") as empty_dir:
        start = time.monotonic_ns()
        done = subprocess.run([program], cwd=empty_dir, env=env, capture_output=True, text=True,
                              timeout=60, check=False)
    values = dict(line.split() for line in done.stdout.splitlines() if line.count(" ") == 1)
    if done.returncode != 0 or "first_paint_monotonic_ns" not in values:
        sys.exit(f"report.py: {program} failed ({done.returncode}): {done.stderr.strip()}")
    return (int(values["first_paint_monotonic_ns"]) - start) / 1e6, int(values["max_rss_kb"])


def run_windows_probe(launcher, program):
    """Milliseconds from just before the start until the probe says its window is painted.

    A Windows program has no clock of ours, so the moment its line arrives is taken here."""
    with tempfile.TemporaryDirectory(prefix="qmw260-probe-") as empty_dir:
        start = time.monotonic_ns()
        with subprocess.Popen(launcher + [program], cwd=empty_dir, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True) as probe:
            painted = next((time.monotonic_ns() for line in probe.stdout
                            if line.strip() == "first_paint"), None)
            probe.wait(timeout=60)
    if painted is None:
        sys.exit(f"report.py: {program} ended ({probe.returncode}) without painting its window")
    return ((painted - start) / 1e6,)


def probe_medians(programs, runs, run=run_probe):
    """The medians of what each program's runs measure (time, and peak memory where the probe
    tells it), the programs run in turn, each turn in a new order."""
    programs = [os.path.abspath(p) for p in programs]
    for program in programs:  # warm the page cache, so that no first run is the odd one out
        run(program)
    results = {p: [] for p in programs}
    for i in range(runs):
        shift = i % len(programs)
        for program in programs[shift:] + programs[:shift]:
            results[program].append(run(program))
    return [tuple(statistics.median(values) for values in zip(*results[p])) for p in programs]


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            model = next(line.split(":", 1)[1].strip() for line in f
                         if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}"


def row(figure, ours, reference, ratio, goal, met):
    return f"| {figure} | {ours} | {reference} | {ratio} | {goal} | {'yes' if met else 'NO'} |"


def comparison_row(figure, ours, reference, ratio):
    """A row that explains another one: no goal of its own."""
    return f"| for comparison: {figure} | {ours} | {reference} | {ratio} | — | — |"


def xor_ns_per_pixel(t):
    xor, xor_b = find(t, "BM_XorLines_Canvas")
    return xor / xor_b["pixels"]


def canvas_rows(t):
    xor, _ = find(t, "BM_XorLines_Canvas")
    xor_ref, _ = find(t, "BM_XorLines_QPainter")
    copy, _ = find(t, "BM_CopyLines_Canvas")
    copy_ref, _ = find(t, "BM_CopyLines_QPainter")
    fill, _ = find(t, "BM_FillRect_Canvas")
    fill_ref, _ = find(t, "BM_FillRect_StdFill")
    longest, _ = find(t, "BM_LongestLine_Canvas")
    diagonal, _ = find(t, "BM_Diagonal300_Canvas")
    per_pixel = xor_ns_per_pixel(t)
    return [
        row("XOR lines, time per pixel drawn", f"{per_pixel:.3f} ns", "1 ns",
            f"{per_pixel:.2f} ×", "≤ 1 ×", per_pixel <= 1.0),
        row("XOR lines against QPainter (RasterOp_SourceXorDestination)", f"{xor / 1e6:.1f} ms",
            f"{xor_ref / 1e6:.1f} ms", f"{xor_ref / xor:.0f} × faster", "≥ 100 × faster",
            xor_ref / xor >= 100),
        row("copy-mode lines against QPainter (default mode)", f"{copy / 1e6:.1f} ms",
            f"{copy_ref / 1e6:.1f} ms", f"{copy_ref / copy:.1f} × faster", "≥ 10 × faster",
            copy_ref / copy >= 10),
        row("FillRect 4096 × 4096 against std::fill", f"{fill / 1e6:.2f} ms",
            f"{fill_ref / 1e6:.2f} ms", f"{fill_ref / fill:.2f} × its speed", "≥ 0.8 ×",
            fill_ref / fill >= 0.8),
        row("line (-2e9, -2e9)-(2e9, 2e9) against the 300-pixel diagonal", f"{longest:.0f} ns",
            f"{diagonal:.0f} ns", f"{longest / diagonal:.2f} × its time", "≤ 2 ×",
            longest / diagonal <= 2),
    ]


def fast_run_row(figure, ms):
    """A fast animation run's length against its floor, its 272 pauses of 10 ms."""
    return row(figure, f"{ms:.0f} ms", f"{FAST_RUN_FLOOR_MS:.0f} ms",
               f"{ms / FAST_RUN_FLOOR_MS:.3f} ×", "≤ 1.02 ×", ms <= 1.02 * FAST_RUN_FLOOR_MS)


def repaint_row(figure, painted, squares):
    """Device pixels repainted per steady step against those of the squares' boxes."""
    return row(figure, f"{painted:.1f} px", f"{squares:.1f} px", f"{painted / squares:.2f} ×",
               "≤ 2 ×", painted <= 2 * squares)


def window_rows(t, sizes=(("300/200", "300 × 200"), ("4096/4096", "4096 × 4096")), at=""):
    rows = []
    for size, label in sizes:
        run, _ = find(t, f"BM_FastAnimation/{size}/")
        rows.append(fast_run_row(f"{at}fast animation run at {label}", run / 1e6))
    _, step = find(t, "BM_RepaintOfSteadyStep")
    rows.append(repaint_row(f"{at}device pixels repainted per steady animation step",
                            step["painted_per_step"], step["squares_per_step"]))
    return rows


def startup_rows(ours, bare, controls, runs):
    (time_ours, rss_ours), (time_bare, rss_bare), (time_controls, rss_controls) = \
        probe_medians([ours, bare, controls], runs)
    extra = (rss_ours - rss_bare) * 1024 / SURFACE_BYTES
    extra_controls = (rss_ours - rss_controls) * 1024 / SURFACE_BYTES
    return [
        row(f"start-up to first painted frame (median of {runs})", f"{time_ours:.1f} ms",
            f"{time_bare:.1f} ms", f"{time_ours / time_bare:.3f} ×", "≤ 1.10 ×",
            time_ours <= 1.10 * time_bare),
        row("peak memory beyond the bare window, in surfaces", f"{rss_ours} kB",
            f"{rss_bare} kB + {SURFACE_BYTES / 1024:.0f} kB", f"{extra:.2f} ×", "≤ 1.10 ×",
            extra <= 1.10),
        # The goal that start-up can meet: what the program adds to a window that shows as
        # much text, whose fonts and styles Qt loads alike.
        row("start-up against a plain window with as many captioned controls",
            f"{time_ours:.1f} ms", f"{time_controls:.1f} ms",
            f"{time_ours / time_controls:.3f} ×", "≤ 1.10 ×", time_ours <= 1.10 * time_controls),
        comparison_row("peak memory beyond that window, in surfaces", f"{rss_ours} kB",
                       f"{rss_controls} kB + {SURFACE_BYTES / 1024:.0f} kB",
                       f"{extra_controls:.2f} ×"),
    ]


def fast_run_figures(output, program):
    """The fast runs' lengths in ms, and the device pixels repainted and those of the squares'
    boxes per steady step, from what win32_fast_run_probe printed."""
    runs, values = [], {}
    for line in output.splitlines():
        name, _, value = line.partition(" ")
        if name == "fast_run_ms":
            runs.append(float(value))
        elif name in ("painted_per_step", "squares_per_step"):
            values[name] = float(value)
    if not runs or len(values) != 2:
        sys.exit(f"report.py: {program} printed no fast runs or no repaint figures")
    return runs, values["painted_per_step"], values["squares_per_step"]


def windows_fast_runs(launcher, program):
    """What the Windows probe of the fast run measures, run here (see fast_run_figures)."""
    with tempfile.TemporaryDirectory(prefix="qmw260-probe-") as empty_dir:
        done = subprocess.run(launcher + [os.path.abspath(program)], cwd=empty_dir,
                              capture_output=True, text=True, timeout=300, check=False)
    if done.returncode != 0:
        sys.exit(f"report.py: {program} failed ({done.returncode}): {done.stderr.strip()}")
    return fast_run_figures(done.stdout, program)


def windows_fast_run_rows(figures, at=""):
    runs, painted, squares = figures
    return [
        fast_run_row(f"Windows build under Wine{at}: fast animation run at 300 × 200 (median of "
                     f"{len(runs)})", statistics.median(runs)),
        repaint_row(f"Windows build under Wine{at}: device pixels repainted per steady animation "
                    "step", painted, squares),
    ]


def windows_rows(args):
    launcher = args.windows_launcher.split()
    rows = windows_fast_run_rows(windows_fast_runs(launcher, args.windows_fast_run_probe))
    if args.windows_fast_run_200:
        with open(args.windows_fast_run_200, encoding="utf-8") as f:
            rows += windows_fast_run_rows(fast_run_figures(f.read(), args.windows_fast_run_200),
                                          at=" at 200 %")
    (time_ours,), (time_bare,), (time_controls,) = probe_medians(
        [args.windows_startup_probe, args.windows_bare_probe, args.windows_controls_probe],
        args.runs, run=functools.partial(run_windows_probe, launcher))
    return rows + [
        row("Windows build under Wine: start-up to first painted frame against a bare Win32 "
            f"window (median of {args.runs})", f"{time_ours:.1f} ms", f"{time_bare:.1f} ms",
            f"{time_ours / time_bare:.3f} ×", "≤ 1.10 ×", time_ours <= 1.10 * time_bare),
        comparison_row("Windows build under Wine: start-up against a plain Win32 window with as "
                       "many captioned controls", f"{time_ours:.1f} ms", f"{time_controls:.1f} ms",
                       f"{time_ours / time_controls:.3f} ×"),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--canvas", required=True, help="JSON output of bench_canvas")
    parser.add_argument("--window", required=True, help="JSON output of bench_window")
    parser.add_argument("--window-200", required=True,
                        help="JSON output of bench_window at a display scale of 2")
    parser.add_argument("--startup-probe", required=True)
    parser.add_argument("--bare-probe", required=True)
    parser.add_argument("--controls-probe", required=True)
    parser.add_argument("--runs", type=int, default=15, help="runs of each start-up probe")
    parser.add_argument("--windows-launcher", help="the command that runs a Windows program")
    parser.add_argument("--windows-fast-run-probe")
    parser.add_argument("--windows-fast-run-200",
                        help="what win32_fast_run_probe printed at 200 %% (192 dpi)")
    parser.add_argument("--windows-startup-probe")
    parser.add_argument("--windows-bare-probe")
    parser.add_argument("--windows-controls-probe")
    args = parser.parse_args()
    canvas = load_times(args.canvas)
    lines = canvas_rows(canvas) + window_rows(load_times(args.window))
    lines += window_rows(load_times(args.window_200), sizes=(("300/200", "300 × 200"),),
                         at="at 200 %: ")
    lines += startup_rows(args.startup_probe, args.bare_probe, args.controls_probe, args.runs)
    if args.windows_launcher:
        lines += windows_rows(args)
    print(f"Machine: {machine()}")
    print()
    print("| figure | ours | reference | ratio | goal | met? |")
    print("|---|---|---|---|---|---|")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
