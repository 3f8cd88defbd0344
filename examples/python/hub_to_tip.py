#!/usr/bin/env python3
"""A blade row from hub to tip: five sections of one standard profile.

Builds one case folder per spanwise section of a NACA 65-(12)10 at its own
stagger angle, pitch/chord and inlet angle (the pitch grows with the radius;
the flow turns less towards the tip). Each case fits the Bezier
parameterization to the section by least squares; the cases run as a batch,
and the outlet angle beta2 and the profile loss of each fitted section in its
cascade, at its design inlet angle and Re = 5e5, are shown against the span.
With matplotlib the figures are also plotted into hub_to_tip.png.

    PYTHONPATH=build/python python3 examples/python/hub_to_tip.py [OUT_DIR]
        [--jobs N] [--no-run]

--no-run only builds the cases (for korvane-cli batch or mpirun; see
run_batch.sh beside this script).
"""

import argparse
import os
import sys

import korvane

PROFILE = "naca65-(12)10"
REYNOLDS = 5e5  # chord Reynolds number of the loss estimate

# Span fraction, stagger (deg), pitch/chord, inlet angle (deg).
SECTIONS = [
    (0.00, 25.0, 0.80, 37.0),
    (0.25, 30.0, 0.90, 42.0),
    (0.50, 35.0, 1.00, 45.0),
    (0.75, 40.0, 1.10, 48.0),
    (1.00, 45.0, 1.20, 51.0),
]


def build_cases(out_dir):
    section = korvane.profile(PROFILE)
    folders = []
    for span, stagger, pitch_chord, beta1 in SECTIONS:
        folder = os.path.join(out_dir, "span%03d" % round(span * 100))
        if not os.path.isdir(folder):
            korvane.Case.create(folder, section, pitch_chord=pitch_chord, stagger=stagger,
                                beta1=beta1, target="profile", optimizer="fit")
        case = korvane.Case(folder)  # the spacing a sweep of the case takes
        assert abs(case.stagger - stagger) < 1e-6, folder
        folders.append(folder)
    return folders


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", nargs="?", default="hub-to-tip")
    parser.add_argument("--jobs", type=int, default=None)
    parser.add_argument("--no-run", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.out_dir, exist_ok=True)
    folders = build_cases(args.out_dir)
    print("%d cases of %s in %s" % (len(folders), PROFILE, args.out_dir))
    if args.no_run:
        return 0

    report = os.path.join(args.out_dir, "report.csv")
    results = korvane.batch(folders, jobs=args.jobs, report=report)
    spans, beta2, loss = [], [], []
    print("%6s %8s %10s %8s %8s" % ("span", "stagger", "fit (c)", "beta2", "loss"))
    for (span, stagger, _, beta1), result in zip(SECTIONS, results):
        if result.status != 0:
            print("%6.2f  failed: %s" % (span, result.messages.strip()))
            continue
        swept = korvane.sweep(result.case, [beta1], re=REYNOLDS)
        spans.append(span)
        beta2.append(float(swept.beta2[0]))
        loss.append(float(swept.loss[0]))
        print("%6.2f %8.1f %10.6f %8.3f %8.4f" % (span, stagger, result.fit.rms, beta2[-1],
                                                  loss[-1]))
    print("report in %s" % report)

    try:
        import matplotlib
        matplotlib.use(os.environ.get("MPLBACKEND", "Agg"))
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no plot (the figures are in the table above)")
        return 0 if len(spans) == len(SECTIONS) else 1
    fig, (left, right) = plt.subplots(1, 2, figsize=(9, 4))
    left.plot(beta2, spans, "o-")
    left.set_xlabel("outlet angle beta2 (deg)")
    left.set_ylabel("span fraction")
    right.plot(loss, spans, "s-")
    right.set_xlabel("profile loss coefficient")
    fig.suptitle("%s, hub to tip" % PROFILE)
    fig.tight_layout()
    picture = os.path.join(args.out_dir, "hub_to_tip.png")
    fig.savefig(picture)
    print("plot in %s" % picture)
    return 0 if len(spans) == len(SECTIONS) else 1


if __name__ == "__main__":
    sys.exit(main())
