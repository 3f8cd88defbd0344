"""The Python module against the command-line program it shares its code with."""

import fcntl
import math
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import unittest

import numpy as np

import korvane

CLI = os.environ["KORVANE_CLI"]
EXAMPLES = os.environ["KORVANE_EXAMPLES"]


def cli(*args, cwd=None):
    """Runs korvane-cli; returns (status, stdout, stderr)."""
    done = subprocess.run([CLI, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def read(path):
    with open(path) as f:
        return f.read()


class TempDir(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="korvane-py-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def example(self, name, as_name=None):
        target = self.path(as_name or name)
        shutil.copytree(os.path.join(EXAMPLES, name), target)
        return target


class AnalyzeTest(TempDir):
    # Blades and cascades; the ones with a Reynolds number march the layers too.
    CASES = [
        ("naca65-(12)10", None, 1.0, 30.0, 45.0, 1.0, None),
        ("naca0012", None, 0.8, 10.0, 20.0, 2.0, 5e5),
        ("c4-10", 30.0, 1.2, 20.0, 40.0, 1.0, 3e5),
    ]

    def test_equals_the_command_line_analysis_to_print_precision(self):
        for name, camber, pitch, stagger, beta1, w1, re in self.CASES:
            with self.subTest(name=name):
                section = korvane.profile(name, points=121, camber=camber)
                contour = self.path(name + ".dat")
                with open(contour, "w") as f:
                    for x, y in zip(section.x, section.y):
                        f.write("%.17g %.17g\n" % (x, y))
                out = self.path(name + ".prn")
                args = ["analyze", contour, "--pitch-chord", str(pitch), "--stagger", str(stagger),
                        "--beta1", str(beta1), "--w1", str(w1), "-o", out]
                if re is not None:
                    args += ["--re", str(re)]
                status, stdout, stderr = cli(*args)
                self.assertEqual(status, 0, stderr)

                result = korvane.analyze(section.x, section.y, pitch, stagger, beta1, w1=w1, re=re)
                lines = "".join("%10.6g %10.6g\n" % (x, cp) for x, cp in zip(result.xc, result.cp))
                self.assertEqual(lines, read(out))
                self.assertIn("beta2 = %g deg\nCL = %g\ncirculation = %g\n"
                              % (result.beta2, result.cl, result.circulation), stdout)
                # The surfaces split the element list, the first surface first.
                np.testing.assert_array_equal(np.concatenate([result.upper_cp, result.lower_cp]),
                                              result.cp)
                self.assertEqual(len(result.upper_xc), len(result.xc) // 2)
                if re is None:
                    self.assertIsNone(result.layers)
                    continue
                # BLayer.prn holds the coupled solution (with its wake) when
                # there is one, the layers on the inviscid flow otherwise.
                viscous = result.viscous
                if viscous.converged:
                    blocks = ((1, viscous.upper), (2, viscous.lower), (3, viscous.wake))
                    self.assertIn("viscous beta2 = %g deg\nviscous CL = %g\n"
                                  % (viscous.beta2, viscous.cl), stdout)
                else:
                    blocks = ((1, result.layers.upper), (2, result.layers.lower))
                    self.assertIn("viscous-inviscid interaction: ", stdout)
                text = ""
                for number, surface in blocks:
                    text += "%d %d\n" % (len(surface.xc), number)
                    for row in zip(surface.xc, surface.s, surface.ue, surface.theta,
                                   surface.delta_star, surface.H, surface.cf, surface.state):
                        text += ("%10.6g %10.6g %10.6g %12.5e %12.5e %10.6g %12.5e %2d\n"
                                 % tuple(row))
                self.assertEqual(text, read(self.path("BLayer.prn")))

    def test_a_contour_sampled_otherwise_is_solved_on_paired_stations(self):
        # Every other point of the lower surface left out: re-sampled as the
        # command line re-samples it, and the flow of the paired section.
        section = korvane.profile("naca65-(12)10")
        half = len(section.x) // 2
        keep = list(range(half + 1)) + list(range(half + 2, len(section.x) - 1, 2)) + [len(section.x) - 1]
        x, y = section.x[keep], section.y[keep]
        contour = self.path("thinned.dat")
        with open(contour, "w") as f:
            for px, py in zip(x, y):
                f.write("%.17g %.17g\n" % (px, py))
        status, stdout, stderr = cli("analyze", contour, "--pitch-chord", "1", "--stagger", "30",
                                     "--beta1", "45", "-o", self.path("thinned.prn"))
        self.assertEqual(status, 0, stderr)
        result = korvane.analyze(x, y, 1.0, 30.0, 45.0)
        self.assertEqual(result.contour, "contour: re-sampled onto 161 paired stations "
                                         "(the surfaces' points did not face each other)")
        self.assertIn(result.contour + "\n", stdout)
        self.assertIn("beta2 = %g deg\n" % result.beta2, stdout)
        self.assertEqual(len(result.x), 161)
        paired = korvane.analyze(section.x, section.y, 1.0, 30.0, 45.0)
        self.assertEqual(paired.contour, "contour: solved on its own 161 points (paired stations)")
        self.assertAlmostEqual(result.beta2, paired.beta2, delta=0.2)
        with self.assertWarns(UserWarning):
            own = korvane.analyze(x, y, 1.0, 30.0, 45.0, keep_points=True)
        self.assertGreater(abs(own.beta2 - paired.beta2), 5.0)

    def test_bad_input_raises_the_program_message(self):
        section = korvane.profile("naca0012", points=61)
        cases = [
            (dict(pitch_chord=0.0), "pitch/chord"),
            # The flow inputs are named before the contour is solved.
            (dict(pitch_chord=float("inf")), "pitch_chord (the pitch/chord ratio) inf is outside"),
            (dict(stagger=float("nan")), "stagger (degrees) nan is outside -90 to 90"),
            (dict(beta1=float("nan")), "beta1 (the inlet flow angle, degrees) nan is outside"),
            # The same flow-angle limit as every command's.
            (dict(beta1=450.0), "beta1 (the inlet flow angle, degrees) 450 is outside -89 to 89"),
            (dict(w1=-1.0), "velocity"),
            (dict(re=10.0), "Reynolds"),
        ]
        for change, word in cases:
            with self.subTest(change=change):
                kwargs = dict(pitch_chord=1.0, stagger=30.0, beta1=45.0)
                kwargs.update(change)
                with self.assertRaises(korvane.Error) as raised:
                    korvane.analyze(section.x, section.y, **kwargs)
                self.assertIn(word, str(raised.exception))
        with self.assertRaises(korvane.Error):
            korvane.analyze([0.0, 1.0], [0.0, 0.0, 1.0], 1.0, 30.0, 45.0)
        # Angles that all look like radians are taken, with a warning.
        with self.assertWarnsRegex(UserWarning, "every angle is below 2 degrees"):
            korvane.analyze(section.x, section.y, 1.0, 0.5, 0.8)
        with self.assertRaises(korvane.Error) as raised:
            korvane.profile("naca99")
        self.assertIn("naca", str(raised.exception))


class CaseTest(TempDir):
    def test_a_pressure_target_of_ones_own_and_the_design_settings(self):
        section = self.path("section.dat")
        status, _, stderr = cli("profile", "naca65-(12)10", "-o", section)
        self.assertEqual(status, 0, stderr)
        target = self.path("PresDist.prn")
        status, _, stderr = cli("analyze", section, "--pitch-chord", "1", "--stagger", "30",
                                "--beta1", "45", "-o", target)
        self.assertEqual(status, 0, stderr)
        folder = self.path("own")
        case = korvane.Case.create(folder, target_cp=target, beta2=19.0, pitch_chord=1.0,
                                   stagger=30.0, beta1=45.0, start="naca65-(15)10",
                                   spacing="pitch-fixed")
        self.assertEqual(case.beta2, 19.0)
        self.assertEqual(read(os.path.join(folder, "target.dat")), read(target))
        self.assertEqual((case.spacing, case.stagger_range, case.bezier_range, case.polish),
                         ("pitch-fixed", 10.0, 0.2, True))
        case.spacing = "free"
        case.pitch_range = 0.2
        case.polish = False
        case.generations = 3
        case.save()
        again = korvane.Case(folder)
        self.assertEqual((again.spacing, again.pitch_range, again.polish, again.bezier_range),
                         ("free", 0.2, False, 0.2))
        with self.assertRaises(korvane.Error):
            again.spacing = "loose"
        # Refused input writes nothing.
        with self.assertRaises(korvane.Error) as raised:
            korvane.Case.create(self.path("none"), target_cp=target, pitch_chord=1.0,
                                stagger=30.0, beta1=45.0)
        self.assertIn("--beta2", str(raised.exception))
        self.assertFalse(os.path.exists(self.path("none")))

    def test_read_change_write_round_trips_through_the_command_line_run(self):
        folder = self.path("row")
        case = korvane.Case.create(folder, korvane.profile("naca65-(12)10"), pitch_chord=1.0,
                                   stagger=30.0, beta1=45.0, generations=100)
        self.assertEqual(case.optimizer, "DE")
        self.assertEqual((case.pitch_chord, case.stagger, case.beta1), (1.0, 30.0, 45.0))
        self.assertEqual(case.generations, 100)

        case = korvane.Case(folder)
        case.generations = 4
        case.population = 20
        case.stagger = 32.5
        case.max_panel_length = 0.05
        case.polish = False  # the count below is Differential Evolution's alone
        case.save()
        again = korvane.Case(folder)
        self.assertEqual((again.generations, again.population, again.stagger,
                          again.max_panel_length), (4, 20, 32.5, 0.05))
        self.assertTrue(os.path.exists(os.path.join(folder, "Settings.r")))

        # The command-line run reads what the module wrote, and the module's
        # run of a copy gives the same files.
        copy = self.path("copy")
        shutil.copytree(folder, copy)
        status, _, stderr = cli("run", folder, "--answer", "no", "--threads", "1")
        self.assertEqual(status, 0, stderr)
        # 20 members over the initial population and 4 generations.
        self.assertIn("Total number of function calls: 100\n",
                      read(os.path.join(folder, "stdout.out")))
        calls = []
        summary = korvane.run(copy, threads=2, interval=0.01,
                              progress=lambda nfe, best, gen: calls.append((nfe, best, gen)))
        self.assertEqual(summary.status, 0)
        for name in ("ConvHistory.prn", "DEout.txt", "Vbles.prn", "PresDist.prn"):
            self.assertEqual(read(os.path.join(copy, name)), read(os.path.join(folder, name)), name)
        # The summary's history is the one of ConvHistory.prn.
        history = np.loadtxt(os.path.join(copy, "ConvHistory.prn"), ndmin=2)
        np.testing.assert_array_equal(summary.history_nfe, history[:, 0].astype(int))
        np.testing.assert_allclose(summary.history_error, history[:, 1], atol=5e-7)
        self.assertAlmostEqual(summary.final_error, summary.history_error[-1], places=12)
        self.assertIsNotNone(summary.beta2)
        self.assertGreater(summary.flow_calculations, 0)
        # How close it came: the final error is the root of the summed squares of
        # the Cp differences and the outlet angle's (radians, times the case's
        # weight), at the same points.
        self.assertIsNotNone(summary.beta2_target)
        self.assertIsNone(summary.profile_rms)
        off = korvane.Case(copy).outlet_weight * math.radians(summary.beta2 - summary.beta2_target)
        self.assertAlmostEqual(summary.final_error,
                               math.sqrt(summary.target_points * summary.cp_rms ** 2 + off ** 2),
                               places=9)
        self.assertGreaterEqual(summary.cp_max, summary.cp_rms)
        self.assertIn(summary.verdict, ("reached", "close", "far"))
        self.assertTrue(read(os.path.join(copy, "stdout.out")).endswith(
            "\n" + summary.verdict_text + "\n"))
        for nfe, _, _ in calls:
            self.assertLessEqual(nfe, summary.flow_calculations + 100)

    def test_a_bad_file_raises_the_reader_message(self):
        folder = self.example("profile-naca-de")
        with open(os.path.join(folder, "InterDE.r"), "w") as f:
            f.write("6\n99999999999\n10\n")
        with self.assertRaises(korvane.Error) as raised:
            korvane.Case(folder)
        message = str(raised.exception)
        self.assertIn("InterDE.r", message)
        # The run stops at the same file with the message the command line shows.
        with self.assertRaises(korvane.Error) as run_raised:
            korvane.run(folder)
        status, _, stderr = cli("run", folder, "--answer", "no")
        self.assertEqual(status, 1)
        self.assertEqual(str(run_raised.exception), stderr.strip())
        self.assertIn(message, stderr)

    def test_missing_folder_and_settings_errors(self):
        with self.assertRaises(korvane.Error):
            korvane.Case(self.path("nowhere"))
        folder = self.example("profile-naca-de")
        with open(os.path.join(folder, "Settings.r"), "w") as f:
            f.write("2\n0.04\n0.01\n")
        with self.assertRaises(korvane.Error) as raised:
            korvane.Case(folder)
        self.assertIn("Settings.r", str(raised.exception))
        with self.assertRaises(korvane.Error) as raised:
            korvane.run(folder)
        self.assertIn("Settings.r", str(raised.exception))


class RunTest(TempDir):
    RESULTS = ["ConvHistory.prn", "NumAnim.prn", "animPD.prn", "animGEOM.prn", "Vbles.prn",
               "PDInt.prn", "PresDist.prn", "Bdata.prn", "BCTRL.prn"]

    def test_a_failing_progress_callback_stops_the_run_and_raises(self):
        # The run it stopped keeps nothing: the earlier result files stay.
        folder = self.example("pd-bezier-de")
        for name in self.RESULTS:
            with open(os.path.join(folder, name), "w") as f:
                f.write("earlier " + name)

        def progress(nfe, best, generation):
            raise ValueError("enough")

        with self.assertRaises(ValueError):
            korvane.run(folder, threads=1, progress=progress, interval=0.01)
        for name in self.RESULTS:
            self.assertEqual(read(os.path.join(folder, name)), "earlier " + name, name)
        self.assertIn("abandoned", read(os.path.join(folder, "stdout.out")))

    def test_a_progress_that_is_not_callable_is_refused_before_the_run(self):
        folder = self.example("pd-bezier-de")
        with self.assertRaises(TypeError) as raised:
            korvane.run(folder, progress=42)
        self.assertIn("callable", str(raised.exception))
        self.assertFalse(os.path.exists(os.path.join(folder, "stdout.out")))

    def test_save_checks_every_field_and_writes_nothing_when_one_is_bad(self):
        folder = self.example("pd-bezier-de")

        def files():
            return {name: read(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}

        before = files()
        bad = [("beta1", float("nan")), ("pitch_chord", float("inf")),
               ("generations", -5), ("generations", 0), ("population", 0),
               ("population", 100000), ("geometry", "spline"), ("max_panel_length", 0.0),
               ("F", float("nan"))]
        for name, value in bad:
            with self.subTest(field=name, value=value):
                case = korvane.Case(folder)
                case.beta2 = -10.0  # a good change made with the bad one is not written either
                setattr(case, name, value)
                with self.assertRaises(korvane.Error) as raised:
                    case.save()
                # The message names the field and the values it may take.
                self.assertIn(name, str(raised.exception))
                self.assertIn(" must be ", str(raised.exception))
                self.assertEqual(files(), before)
        # A geometry word in lower case is taken as the program writes it.
        case = korvane.Case(folder)
        case.geometry = "bezier"
        case.save()
        self.assertEqual(read(os.path.join(folder, "GeomType.r")), "BEZIER\n0")
        self.assertEqual(korvane.Case(folder).geometry, "BEZIER")

    def test_a_locked_folder_is_refused(self):
        folder = self.example("profile-naca-de")
        # Another holder of the folder's lock (as a running korvane-cli would be).
        with open(os.path.join(folder, ".korvane-lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            with self.assertRaises(korvane.Error) as raised:
                korvane.run(folder)
            self.assertIn("is in use by another run", str(raised.exception))
            results = korvane.batch([folder])
            self.assertEqual(results[0].status, 1)
            self.assertIn("is in use by another run", results[0].messages)
        self.assertFalse(os.path.exists(os.path.join(folder, "ConvHistory.prn")))


class StopTest(TempDir):
    # Generous: a stopped run ends within a generation, far sooner.
    DEADLINE = 120.0

    def endless(self, name):
        """An example that would run for hours when every question (the stop
        value or the tolerance is reached: continue?) is answered yes."""
        folder = self.example("profile-naca-de", name)
        case = korvane.Case(folder)
        case.generations = 1000000
        case.min_value = 0.0
        case.save()
        with open(os.path.join(folder, "Optimizr.r"), "w") as f:
            f.write("DE\n2000000000\n")
        return folder

    def start(self, call):
        """call(progress) in a thread; returns the thread, the outcome
        holder and an event set at the first progress call."""
        working = threading.Event()
        outcome = {}

        def progress(nfe, best, generation):
            working.set()

        def target():
            try:
                outcome["result"] = call(progress)
            except BaseException as e:  # the test reports it
                outcome["error"] = e

        thread = threading.Thread(target=target, daemon=True)
        thread.start()
        return thread, outcome, working

    def test_stop_reaches_runs_in_other_threads(self):
        # (what stops, the call in the thread, the statuses it gives)
        cases = [
            ("run", lambda folders, progress: [korvane.run(folders[0], answer="yes", threads=1,
                                                           progress=progress, interval=0.01)],
             1, [3]),
            ("batch", lambda folders, progress: korvane.batch(folders, jobs=1, threads=1,
                                                              answer="yes"),
             2, [3, 3]),
        ]
        for name, call, count, statuses in cases:
            with self.subTest(call=name):
                folders = [self.endless("%s%d" % (name, i)) for i in range(count)]
                thread, outcome, working = self.start(lambda progress: call(folders, progress))
                # Until the (first) run has written its first generations.
                log = os.path.join(folders[0], "DEout.txt")
                for _ in range(int(self.DEADLINE * 10)):
                    if not thread.is_alive() or (os.path.exists(log) and os.path.getsize(log) > 100
                                                 and (name != "run" or working.is_set())):
                        break
                    thread.join(0.1)
                self.assertTrue(thread.is_alive(), "the %s ended by itself: %s" % (name, outcome))
                self.assertEqual(korvane.stop(), 1)
                thread.join(self.DEADLINE)
                self.assertFalse(thread.is_alive(), "the %s did not stop" % name)
                self.assertNotIn("error", outcome)
                self.assertEqual([r.status for r in outcome["result"]], statuses)
                # The stopped run wrote its files; the case after it did not start.
                self.assertTrue(os.path.exists(os.path.join(folders[0], "ConvHistory.prn")))
                if count > 1:
                    self.assertIn("not run", outcome["result"][1].messages)
                # Nothing goes on: a second stop is harmless.
                self.assertEqual(korvane.stop(), 0)

    def working(self, folder):
        log = os.path.join(folder, "DEout.txt")
        return os.path.exists(log) and os.path.getsize(log) > 100

    def test_ctrl_c_of_a_call_waiting_in_the_main_thread_stops_every_run(self):
        # (the call that waits in the main thread, the statuses it gives)
        cases = [
            ("run", lambda folder: korvane.run(folder, answer="yes", threads=1, interval=0.01)),
            ("batch", lambda folder: korvane.batch([folder], jobs=1, threads=1, answer="yes")),
        ]
        for name, call in cases:
            with self.subTest(call=name):
                other = self.endless(name + "-thread")
                mine = self.endless(name + "-main")
                thread, outcome, _ = self.start(
                    lambda progress: korvane.run(other, answer="yes", threads=1))
                sent = threading.Event()

                def interrupt():
                    # Ctrl-C once both runs work, for the main thread's wait.
                    for _ in range(int(self.DEADLINE * 10)):
                        if self.working(other) and self.working(mine):
                            break
                        sent.wait(0.1)
                    sent.set()
                    os.kill(os.getpid(), signal.SIGINT)

                sender = threading.Thread(target=interrupt, daemon=True)
                sender.start()
                with self.assertRaises(KeyboardInterrupt):
                    call(mine)
                self.assertTrue(sent.is_set())
                sender.join(self.DEADLINE)
                thread.join(self.DEADLINE)
                self.assertFalse(thread.is_alive(), "the run in the other thread did not stop")
                self.assertNotIn("error", outcome)
                self.assertEqual(outcome["result"].status, 3)
                self.assertTrue(os.path.exists(os.path.join(mine, "ConvHistory.prn")))

    def test_stop_with_no_run_is_harmless(self):
        self.assertEqual(korvane.stop(), 0)
        self.assertEqual(korvane.stop(), 0)
        folder = self.example("profile-naca-de")
        case = korvane.Case(folder)
        case.generations = 5
        case.save()
        # An earlier stop does not reach a run that starts later.
        self.assertEqual(korvane.run(folder, threads=1).status, 0)


class FitTest(TempDir):
    def test_fit_reports_what_the_command_line_fit_prints(self):
        folder = self.example("naca65-fit-bezier")
        again = self.example("naca65-fit-bezier", "again")
        summary = korvane.fit(folder)
        self.assertTrue(summary.completed)
        self.assertLess(summary.fit.rms, 0.001)
        self.assertGreaterEqual(summary.fit.largest, summary.fit.rms)
        # The summary's distances are the fit's, and the fit reaches its target.
        self.assertAlmostEqual(summary.profile_rms, summary.fit.rms, places=12)
        self.assertAlmostEqual(summary.profile_max, summary.fit.largest, places=12)
        self.assertIsNone(summary.cp_rms)
        self.assertEqual(summary.verdict, "reached")
        status, out, _ = cli("fit", again)
        self.assertEqual(status, 0)
        self.assertIn("RMS distance        %.6f chord at %d target points"
                      % (summary.fit.rms, summary.fit.points), out)
        self.assertEqual(read(os.path.join(folder, "Bintr.prn")),
                         read(os.path.join(again, "Bintr.prn")))
        # A pressure-distribution case is matched by least squares: no
        # profile distances, an error far below its initial design's 2.43
        # (with the walk that keeps the nose's fold apart).
        pressure = korvane.Case(self.example("pd-bezier-de"))
        pressure.nose_fold = True
        pressure.save()
        matched = korvane.fit(pressure.path)
        self.assertTrue(matched.completed)
        self.assertIsNone(matched.fit)
        self.assertLess(matched.final_error, 0.05)
        self.assertIsNone(korvane.run(self.example("profile-naca-de")).fit)


class BatchAndSweepTest(TempDir):
    def test_batch_gives_each_case_the_files_of_its_own_run(self):
        folders = [self.example("profile-naca-de", "c%d" % i) for i in range(3)]
        for folder in folders:
            case = korvane.Case(folder)
            case.generations = 10
            case.save()
        alone = self.path("alone")
        shutil.copytree(folders[0], alone)
        broken = self.path("broken")  # a case without its optimizer's data
        os.mkdir(broken)
        with open(os.path.join(broken, "Optimizr.r"), "w") as f:
            f.write("DE\n1000\n")
        stray = self.path("stray")  # no case at all: refused before any case runs
        os.mkdir(stray)
        report = self.path("report.csv")
        with self.assertRaisesRegex(korvane.Error, "stray is not a case folder: it has no Optimizr.r"):
            korvane.batch(folders + [stray], report=report)
        with self.assertRaisesRegex(korvane.Error, "cannot write the report"):
            korvane.batch(folders, report=os.path.join(stray, "no", "report.csv"))
        self.assertEqual(os.listdir(stray), [])
        self.assertFalse(os.path.exists(report))
        self.assertFalse(os.path.exists(os.path.join(folders[0], "stdout.out")))
        results = korvane.batch(folders + [broken], jobs=2, threads=2, report=report)
        self.assertEqual([r.status for r in results], [0, 0, 0, 1])
        self.assertIn("DEin.r", results[3].messages)
        status, _, stderr = cli("run", alone, "--answer", "no", "--threads", "1")
        self.assertEqual(status, 0, stderr)
        for folder in folders:
            self.assertEqual(read(os.path.join(folder, "ConvHistory.prn")),
                             read(os.path.join(alone, "ConvHistory.prn")))
        rows = read(report).splitlines()
        self.assertEqual(rows[0], "case,status,final_error,beta2,flow_calculations,wall_time,"
                                  "cp_rms,cp_max,beta2_target")
        self.assertEqual(len(rows), 5)
        self.assertTrue(rows[4].startswith(broken + ",1,"))

    def test_sweep_equals_the_command_line_sweep(self):
        folder = self.example("naca65-cascade")
        out = self.path("sweep.csv")
        status, _, stderr = cli("sweep", folder, "--beta1", "40:50:5", "-o", out)
        self.assertEqual(status, 0, stderr)
        result = korvane.sweep(folder, "40:50:5")
        self.assertEqual(result.csv, read(out))
        np.testing.assert_array_equal(result.beta1, [40.0, 45.0, 50.0])
        blade = korvane.blade(folder)
        listed = korvane.sweep((blade.x, blade.y), [45.0], pitch_chord=1.0, stagger=30.0)
        self.assertEqual(listed.beta1.tolist(), [45.0])
        with self.assertRaises(korvane.Error):
            korvane.sweep((blade.x, blade.y), [45.0])

    def test_sweep_of_a_finished_case_names_its_best_blade_and_final_spacing(self):
        folder = self.example("pd-bezier-de")
        status, _, stderr = cli("run", folder, "--answer", "no", "--threads", "1")
        self.assertEqual(status, 0, stderr)
        out = self.path("sweep.csv")
        status, stdout, stderr = cli("sweep", folder, "--beta1", "30:40:5", "-o", out)
        self.assertEqual(status, 0, stderr)
        result = korvane.sweep(folder, "30:40:5")
        self.assertEqual(result.csv, read(out))
        self.assertTrue(result.origin.startswith("the best blade of the finished run (Bdata.prn) at "
                                                 "pitch/chord "), result.origin)
        self.assertTrue(result.origin.endswith("(the run's final spacing)"), result.origin)
        self.assertIn("Swept " + result.origin + " over 3 inlet angles", stdout)
        # The run moved the spacing away from the case's initial one.
        self.assertNotEqual(result.pitch_chord, 0.8)
        chosen = korvane.sweep(folder, [35.0], pitch_chord=1.1)
        self.assertIn("at pitch/chord 1.1, stagger", chosen.origin)
        self.assertIn("chosen for this sweep", chosen.origin)


class ShapeParametersTest(TempDir):
    def test_each_parameterization_describes_the_rows_new_writes(self):
        # Every parameter's row and example are those of the parameter file
        # that new writes for a profile case; the rows no parameter names are zeros.
        for geometry, size in (("parsec3", 13), ("parsec4", 15), ("bp3333", 12)):
            with self.subTest(geometry=geometry):
                case = self.path(geometry)
                status, _, stderr = cli("new", case, "--from", "naca65-(12)10", "--pitch-chord", "1",
                                        "--stagger", "20", "--beta1", "40", "--target", "profile",
                                        "--parameterization", geometry)
                self.assertEqual(status, 0, stderr)
                with open(os.path.join(case, "InterPAR.r")) as f:
                    rows = [line.split() for line in f.read().splitlines()[1:]]
                parameters = korvane.shape_parameters(geometry)
                self.assertEqual(sorted(p["index"] for p in parameters), list(range(1, size + 1)))
                by_row = {p["row"]: p for p in parameters}
                for row, fields in enumerate(rows, start=1):
                    example = by_row[row]["example"] if row in by_row else None
                    flag = example["flag"] if example else 0
                    values = [example[k] for k in ("initial", "upper", "lower")] if example else [0.0] * 3
                    self.assertEqual(int(fields[0]), flag, row)
                    for written, value in zip(fields[1:], values):
                        self.assertAlmostEqual(float(written), value, places=6, msg=row)
        names = [p["name"] for p in korvane.shape_parameters("bezier")]
        self.assertEqual(names, [f"c{i}" for i in range(8)] + [f"t{i}" for i in range(7)])
        with self.assertRaises(korvane.Error):
            korvane.shape_parameters("PARSEC")


if __name__ == "__main__":
    unittest.main()
