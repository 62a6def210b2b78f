#!/usr/bin/python3
"""Turns the figure lines the benchmarks printed into report.json and report.md.

    bench_report.py FIGURES REPORT_DIR [FAILURE...]

FIGURES holds one sample a line: "<benchmark> <run> <name> <value> <unit>". Each figure's value is the median of
its samples (the 95th percentile for a *_p95 figure); its spread is the interquartile range of the samples (for a
percentile, the range of the per-run percentiles). A figure with a baseline has the baseline's median and the ratio
value / baseline, both measured in the same run of the benchmarks.
"""

import datetime
import json
import math
import os
import sys
from collections import defaultdict

# name, unit, source samples, how the value is drawn, baseline, goal text, goal test on (value, ratio)
FIGURES = [
    ("startup", "ms", "startup", "median", "floor_startup", "≤ 1.5 × floor", lambda v, r: r is not None and r <= 1.5),
    ("idle_rss", "MiB", "idle_rss", "median", "floor_rss", "≤ 1.5 × floor", lambda v, r: r is not None and r <= 1.5),
    ("rss_10k_items", "MiB", "rss_10k_items", "median", "floor_rss", "< 60 MiB", lambda v, r: v < 60),
    ("idle_cpu_percent", "%", "idle_cpu_percent", "median", None, "< 0.2 % of one core", lambda v, r: v < 0.2),
    ("shake_to_shown_ms", "ms", "shake_to_shown_ms", "median", None, "< 8 ms", lambda v, r: v < 8),
    ("shake_to_shown_p95_ms", "ms", "shake_to_shown_ms", "p95", None, "< 16 ms (one frame)", lambda v, r: v < 16),
    ("process_round_trip", "ms", "process_round_trip", "median", "process_direct_spawn", "≤ 1.2 × direct spawn",
     lambda v, r: r is not None and r <= 1.2),
    ("shelf_show_10k_ms", "ms", "shelf_show_10k_ms", "median", None, "< 100 ms", lambda v, r: v < 100),
    ("selection_change_ms", "ms", "selection_change_ms", "median", None, "< 8 ms", lambda v, r: v < 8),
    ("logger_lines_per_s", "lines/s", "logger_lines_per_s", "median", None, None, None),
]

# Measured on the way, reported without a goal.
EXTRAS = {
    "idle_cpu_program_percent": "idle processor use of the program alone, without its tools",
    "availability_pass_stored_ms": "one availability pass with the tools' paths stored",
    "availability_pass_searched_ms": "one availability pass that searches every tool",
    "shelf_show_10k_first_ms": "10,000 items shown, the first time in the process",
    "shelf_show_10k_list_ms": "10,000 items shown as a list",
    "selection_change_list_ms": "a selection change in the list",
    "shelf_memory_11k_items": "memory 11,000 items add to the shelf (in process)",
    "preview_ask_ms": "the longest ask for a preview not made yet",
    "preview_event_loop_pause_ms": "the event loop's longest pause while previews are made",
    "preview_cache_read_ms": "the longest read of a preview from the thumbnail cache",
}

BASELINES = {"floor_startup", "floor_rss", "process_direct_spawn"}


def percentile(values, fraction):
    ordered = sorted(values)
    rank = max(1, math.ceil(fraction * len(ordered)))
    return ordered[rank - 1]


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def interquartile(values):
    if len(values) < 2:
        return None
    return percentile(values, 0.75) - percentile(values, 0.25)


def read_samples(path):
    samples = defaultdict(list)
    per_run = defaultdict(lambda: defaultdict(list))
    units = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            parts = line.split()
            if len(parts) != 5:
                continue
            bench, run, name, value, unit = parts
            try:
                number = float(value)
            except ValueError:
                continue
            if not math.isfinite(number):
                continue
            samples[name].append(number)
            per_run[name][(bench, run)].append(number)
            units[name] = unit
    return samples, per_run, units


def rounded(value):
    return None if value is None else float(f"{value:.4g}")


def build(samples, per_run, units):
    entries = []
    goals = {}
    for name, unit, source, draw, baseline_name, goal, test in FIGURES:
        values = samples.get(source, [])
        entry = {"name": name, "value": None, "unit": unit, "baseline": None, "ratio": None, "runs": len(values),
                 "spread": None}
        if values:
            if draw == "p95":
                entry["value"] = percentile(values, 0.95)
                run_values = [percentile(v, 0.95) for v in per_run[source].values() if v]
                entry["spread"] = max(run_values) - min(run_values) if len(run_values) > 1 else None
            else:
                entry["value"] = median(values)
                entry["spread"] = interquartile(values)
            baseline = samples.get(baseline_name) if baseline_name else None
            if baseline:
                entry["baseline"] = median(baseline)
                if entry["baseline"] > 0:
                    entry["ratio"] = entry["value"] / entry["baseline"]
        met = None
        if goal and entry["value"] is not None:
            met = bool(test(entry["value"], entry["ratio"]))
        goals[name] = (goal, met)
        entries.append(entry)
    for name, _ in EXTRAS.items():
        values = samples.get(name)
        if values:
            entries.append({"name": name, "value": median(values), "unit": units.get(name, ""), "baseline": None,
                            "ratio": None, "runs": len(values), "spread": interquartile(values)})
            goals[name] = (None, None)
    for entry in entries:
        for key in ("value", "baseline", "ratio", "spread"):
            entry[key] = rounded(entry[key])
    return entries, goals


def cell(value):
    return "—" if value is None else f"{value:g}"


def markdown(entries, goals, samples, failures):
    load = os.getloadavg()
    lines = [
        "# Dropnest benchmark report",
        "",
        f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, {os.cpu_count()} processors, "
        f"load {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} (1, 5, 15 minutes) when the report was written.",
        "",
        "Value: the median of the samples (the 95th percentile for the p95 figure). Baseline: measured in the same "
        "run (the floor is a minimal Qt Widgets program showing one frameless translucent window; the direct spawn "
        "is posix_spawn of the runner's /bin/sh command line). Spread: the interquartile range of the samples (for "
        "the percentile, the range of the per-run percentiles).",
        "",
        "| Figure | Value | Unit | Baseline | Ratio | Goal | Met | Samples | Spread |",
        "|---|---:|---|---:|---:|---|---|---:|---:|",
    ]
    for entry in entries:
        goal, met = goals[entry["name"]]
        if entry["value"] is None:
            verdict = "not measured"
        elif goal is None:
            verdict = "—"
        else:
            verdict = "yes" if met else "**no**"
        name = entry["name"] if entry["name"] not in EXTRAS else f"{entry['name']} ({EXTRAS[entry['name']]})"
        lines.append(f"| {name} | {cell(entry['value'])} | {entry['unit']} | {cell(entry['baseline'])} | "
                     f"{cell(entry['ratio'])} | {goal or '—'} | {verdict} | {entry['runs']} | "
                     f"{cell(entry['spread'])} |")
    baselines = [(name, samples[name]) for name in sorted(BASELINES) if samples.get(name)]
    if baselines:
        lines += ["", "Baselines: " + ", ".join(f"{name} median {median(v):.4g} over {len(v)} samples"
                                                for name, v in baselines) + "."]
    if failures:
        lines += ["", "Benchmarks that failed (their figures are missing or partial):", ""]
        lines += [f"- {failure}" for failure in failures]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    figures, report_dir = sys.argv[1], sys.argv[2]
    failures = sys.argv[3:]
    samples, per_run, units = read_samples(figures)
    entries, goals = build(samples, per_run, units)
    os.makedirs(report_dir, exist_ok=True)
    with open(os.path.join(report_dir, "report.json"), "w", encoding="utf-8") as out:
        json.dump(entries, out, indent=2, ensure_ascii=False)
        out.write("\n")
    report = markdown(entries, goals, samples, failures)
    with open(os.path.join(report_dir, "report.md"), "w", encoding="utf-8") as out:
        out.write(report)
    print(report)


if __name__ == "__main__":
    main()
