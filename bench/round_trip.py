#!/usr/bin/env python3
"""Round trips of the inverse design: known blades designed back from their
own pressure distributions.

Each case takes a known blade (the least-squares fit of a standard section in
one of the four parameterizations), solves it in a realistic cascade, and
makes the solved pressure distribution and outlet angle the target of a new
case that starts from another section (korvane-cli new --target-cp ...
--start ...). The new case runs with its own settings (korvane-cli run CASE
--answer no), and the table gives how close the designed blade comes to the
known one:

  blade RMS   RMS distance of the two blades' surfaces over 2-98 % of the
              chord, in chords
  Cp RMS      RMS Cp difference at the target points (the run's summary)
  dbeta2      designed minus target outlet angle, degrees
  time        wall time of the run, seconds

    bench/round_trip.py [--cli build/bin/korvane-cli] [--threads N] [--keep DIR]
                        [--only NAME] [--no-time-goal]

Exit status 0 when every case meets the goals (blade within 0.002 chord,
Cp RMS at most 0.01, outlet angle within 0.05 degrees, at most 30 s), else 1.
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

GOAL_BLADE = 0.002
GOAL_CP = 0.01
GOAL_BETA2 = 0.05
GOAL_TIME = 30.0

# name, parameterization, known section (and its camber), start section (and
# its camber), stagger, pitch/chord, inlet angle
CASES = [
    ("bezier-65-12-10", "bezier", ("naca65-(12)10", None), ("naca65-(6)10", None), 30, 1.0, 45),
    ("bezier-65-18-10", "bezier", ("naca65-(18)10", None), ("naca65-(10)10", None), 40, 0.8, 55),
    ("bezier-c4-30", "bezier", ("c4-10", 30), ("naca65-(12)10", None), 25, 1.2, 40),
    ("bezier-65-8-10", "bezier", ("naca65-(8)10", None), ("c4-10", 20), 45, 1.4, 50),
    ("parsec3-65-12-10", "parsec3", ("naca65-(12)10", None), ("naca65-(6)10", None), 30, 1.0, 45),
    ("parsec3-dca-25", "parsec3", ("dca-08", 25), ("naca65-(10)10", None), 35, 0.7, 50),
    ("parsec3-65-15-10", "parsec3", ("naca65-(15)10", None), ("naca65-(9)10", None), 20, 0.9, 35),
    ("parsec4-65-12-10", "parsec4", ("naca65-(12)10", None), ("naca65-(8)10", None), 30, 1.0, 45),
    ("parsec4-c4-35", "parsec4", ("c4-10", 35), ("naca65-(12)10", None), 40, 0.6, 60),
    ("parsec4-65-10-10", "parsec4", ("naca65-(10)10", None), ("naca65-(15)10", None), 50, 1.1, 58),
    ("bp3333-65-12-10", "bp3333", ("naca65-(12)10", None), ("naca65-(8)10", None), 30, 1.0, 45),
    ("bp3333-c4-25", "bp3333", ("c4-10", 25), ("naca65-(12)10", None), 25, 0.8, 40),
    ("bp3333-65-16-10", "bp3333", ("naca65-(16)10", None), ("naca65-(12)10", None), 45, 1.3, 55),
]


# The blade data file of each parameterization's final design.
BLADE_FILES = {"bezier": "Bdata.prn", "parsec3": "BP24data.prn", "parsec4": "BP34data.prn",
               "bp3333": "BP33data.prn"}


def section_args(flag, section):
    name, camber = section
    args = [flag, name]
    if camber is not None:
        args += ["--camber", str(camber)]
    return args


def run(cmd, **kwargs):
    result = subprocess.run(cmd, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def read_columns(path):
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                try:
                    rows.append((float(parts[0]), float(parts[1])))
                except ValueError:
                    pass
    return rows


def surfaces(contour):
    """The two surfaces of a contour that runs from the leading edge to the
    trailing edge and back, each as (x, y) sorted by x."""
    te = max(range(len(contour)), key=lambda i: contour[i][0])
    first = sorted(contour[: te + 1])
    second = sorted(contour[te:])
    return first, second


def interpolate(points, x):
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        if xa <= x <= xb and xb > xa:
            return ya + (x - xa) * (yb - ya) / (xb - xa)
    raise ValueError(f"x = {x} outside the surface")


def blade_distance(known, designed):
    """RMS distance of the two blades' surfaces over 2-98 % of the chord."""
    stations = [0.02 + 0.96 * i / 96 for i in range(97)]
    sum_squares = 0.0
    count = 0
    # Both contours come from the same blade builder: their first surfaces
    # are the same side of the blade.
    for a, b in zip(surfaces(known), surfaces(designed)):
        for x in stations:
            d = interpolate(a, x) - interpolate(b, x)
            sum_squares += d * d
            count += 1
    return math.sqrt(sum_squares / count)


def round_trip(cli, work, case, threads):
    name, parameterization, known, start, stagger, pitch, beta1 = case
    spacing = ["--pitch-chord", str(pitch), "--stagger", str(stagger), "--beta1", str(beta1)]
    known_dir = os.path.join(work, name + "-known")
    design_dir = os.path.join(work, name)
    # The known blade: the fit of the section, solved at the cascade.
    # --camber gives the camber of the section (--from and --start alike).
    run([cli, "new", known_dir, *section_args("--from", known), *spacing,
         "--parameterization", parameterization, "--start", known[0]])
    solved = run([cli, "blade", known_dir, "--flow"])
    match = re.search(r"beta2 = (-?[0-9.eE+-]+) degrees", solved.stdout + solved.stderr)
    if not match:
        raise RuntimeError(f"no outlet angle from blade --flow:\n{solved.stdout}")
    beta2 = float(match.group(1))
    # The design from another section.
    run([cli, "new", design_dir, "--target-cp", os.path.join(known_dir, "PresDist.prn"),
         "--beta2", repr(beta2), *spacing, "--parameterization", parameterization,
         *section_args("--start", start)])
    began = time.monotonic()
    designed = run([cli, "run", design_dir, "--answer", "no", "--threads", str(threads), "--json"])
    wall = time.monotonic() - began
    summary = None
    for line in designed.stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            summary = json.loads(line)
    if summary is None:
        raise RuntimeError(f"no summary from run:\n{designed.stdout}")
    blade_file = BLADE_FILES[parameterization]
    distance = blade_distance(read_columns(os.path.join(known_dir, blade_file)),
                              read_columns(os.path.join(design_dir, blade_file)))
    return {
        "name": name,
        "blade": distance,
        "cp": summary.get("cp_rms"),
        "dbeta2": summary["beta2"] - summary["beta2_target"],
        "time": wall,
        "nfe": summary.get("flow_calculations"),
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default=os.path.join(root, "build", "bin", "korvane-cli"))
    parser.add_argument("--threads", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--keep", help="make the cases in this folder and keep them")
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--no-time-goal", action="store_true",
                        help="judge the cases by their figures alone, not by their wall time")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="korvane-round-trip-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    print("| case | blade RMS (chord) | Cp RMS | dbeta2 (deg) | time (s) | flow calculations |")
    print("|---|---|---|---|---|---|")
    failed = 0
    try:
        for case in CASES:
            if args.only and args.only not in case[0]:
                continue
            try:
                r = round_trip(args.cli, work, case, args.threads)
            except RuntimeError as error:
                print(f"| {case[0]} | failed: {str(error).splitlines()[0]} | | | | |")
                failed += 1
                continue
            met = (r["blade"] <= GOAL_BLADE and r["cp"] is not None and r["cp"] <= GOAL_CP
                   and abs(r["dbeta2"]) <= GOAL_BETA2
                   and (args.no_time_goal or r["time"] <= GOAL_TIME))
            failed += 0 if met else 1
            print(f"| {r['name']} | {r['blade']:.5f} | {r['cp']:.5f} | {r['dbeta2']:+.4f} | "
                  f"{r['time']:.2f} | {r['nfe']} |{'' if met else ' (goal missed)'}")
            sys.stdout.flush()
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
