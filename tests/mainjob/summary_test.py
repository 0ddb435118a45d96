"""The main job's verdict, over the output folder of a run of its steps.

    summary_test.py verdict <output folder>
        summary.txt holds PASS on every check line, names the products, and
        lists the quick-look PNGs, each present with a PNG signature.
    summary_test.py doctored <output folder> <summary script> <work folder>
        the summary step over the run's figures with one figure moved past
        its limit, and with one figure missing, exits non-zero and names
        that check FAIL; over the figures as they are it exits 0. Then a
        table of figures against every kind of limit, each alone.
    summary_test.py step-fails <steps script> <harness folder> <work folder>
        the steps with a program folder that holds no program: the first
        stage that runs one fails with its line, the run stops there with a
        non-zero status, and no summary is written.
"""
import os
import re
import shutil
import subprocess
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
QUICKLOOKS = ["mosaic.png", "mosaic_cov.png", "rmask_mosaic.png", "residual.png"]


def check_lines(text):
    return [l.strip() for l in text.splitlines() if l.startswith(("  PASS", "  FAIL"))]


def verdict(out):
    problems = []
    with open(os.path.join(out, "summary.txt")) as f:
        text = f.read()
    lines = check_lines(text)
    if not lines:
        problems.append("summary.txt lists no checks")
    problems += ["not a pass: " + l for l in lines if not l.startswith("PASS")]
    # Both spike figures, each named by the mosaic it is measured on.
    for mosaic, when in (("/mosaic.fits", "before"), ("/final/mosaic.fits", "after")):
        if not any("spike residual in" in l and mosaic + " (" + when in l for l in lines):
            problems.append("no spike figure on %s %s rejection" % (mosaic, when))
    for product in ("final/mosaic.fits", "final/mosaic_cov.fits", "final/mosaic_unc.fits",
                    "flag/rmask_mosaic.fits", "starfit/sources.tbl", "paint/residuals.lst",
                    "starfit.log", "tesswarp.log", "checks.log"):
        if os.path.join(out, product) not in text:
            problems.append("summary.txt does not name " + product)
    for name in QUICKLOOKS:
        path = os.path.join(out, "quicklook", name)
        if path not in text:
            problems.append("summary.txt does not list " + path)
        if not os.path.exists(path):
            problems.append(path + " is missing")
            continue
        with open(path, "rb") as f:
            if f.read(len(PNG_SIGNATURE)) != PNG_SIGNATURE:
                problems.append(path + " has no PNG signature")
    return problems


def summarize(script, folder):
    done = subprocess.run([script, folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    return done.returncode, check_lines(done.stdout)


def doctored(out, script, work):
    with open(os.path.join(out, "checks.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    spike = [r for r in rows if r[0].startswith("spike residual") and "after" in r[0]]
    if len(spike) != 1:
        return ["checks.tsv holds no spike figure after rejection"]
    problems = []
    cases = [
        ("as run", None, 0),
        ("the spike left in the final mosaic", "458.7", 1),
        ("no figure", "missing", 1),
    ]
    for what, figure, status in cases:
        folder = os.path.join(work, what.replace(" ", "_"))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "checks.tsv"), "w") as f:
            for r in rows:
                shown = list(r)
                if figure is not None and r is spike[0]:
                    shown[1] = figure
                f.write("\t".join(shown) + "\n")
        code, lines = summarize(script, folder)
        failed = [l for l in lines if l.startswith("FAIL")]
        if (code == 0) != (status == 0):
            problems.append("%s: the summary exits %d" % (what, code))
        if status == 0 and failed:
            problems.append("%s: %s" % (what, failed[0]))
        if status != 0 and not (len(failed) == 1 and spike[0][0] in failed[0]):
            problems.append("%s: the FAIL lines are %s" % (what, failed))
        if not os.path.exists(os.path.join(folder, "summary.txt")):
            problems.append("%s: no summary.txt written" % what)
    return problems


# A figure, its test and limit, and whether the summary passes it.
LIMIT_CASES = [
    ("1", "<=", "1", True), ("1.01", "<=", "1", False),
    ("20", ">=", "20", True), ("19", ">=", "20", False),
    ("-3", "abs<=", "3", True), ("-3.1", "abs<=", "3", False), ("-4.85e-11", "abs<=", "1e-6", True),
    ("0.8", "in", "0.8..1.2", True), ("1.3", "in", "0.8..1.2", False),
    ("nan", "<=", "1", False), ("", ">=", "0", False), ("1", "<", "2", False),
    ("1", "<=", "two", False),
]


def limit_cases(script, work):
    problems = []
    for n, (figure, test, limit, passes) in enumerate(LIMIT_CASES):
        folder = os.path.join(work, "limit_%d" % n)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "checks.tsv"), "w") as f:
            f.write("a figure\t%s\t%s\t%s\n" % (figure, test, limit))
        code, lines = summarize(script, folder)
        if (code == 0) != passes or len(lines) != 1 or lines[0].startswith("PASS") != passes:
            problems.append("%r %s %s: exit %d, lines %s" % (figure, test, limit, code, lines))
    return problems


def step_fails(steps, harness, work):
    shutil.rmtree(work, ignore_errors=True)
    empty, out = os.path.join(work, "no_programs"), os.path.join(work, "out")
    os.makedirs(empty)
    done = subprocess.run([steps, empty, harness, out], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    lines = done.stdout.splitlines()
    problems = []
    if done.returncode == 0:
        problems.append("the steps exit 0 without their programs")
    # Stage lines: the stage's name, then its description after two spaces.
    stages = [l for l in lines if re.match(r"^[a-z0-9]+ {2,}\S", l)]
    if not stages or not stages[0].startswith("synthsky") or not stages[0].endswith(" s"):
        problems.append("no line for the synthsky stage, which needs no program")
    # The stage after it needs a program: it fails, and no stage follows.
    if len(stages) < 2 or "FAILED" not in stages[1]:
        problems.append("no FAILED line for the stage after synthsky")
    if len(stages) > 2:
        problems.append("the run went on after the failed stage")
    if os.path.exists(os.path.join(out, "summary.txt")):
        problems.append("a summary was written")
    if problems:
        print(done.stdout)
    return problems


def main(args):
    if len(args) == 2 and args[0] == "verdict":
        problems = verdict(args[1])
    elif len(args) == 4 and args[0] == "doctored":
        problems = doctored(*args[1:]) + limit_cases(args[2], args[3])
    elif len(args) == 4 and args[0] == "step-fails":
        problems = step_fails(*args[1:])
    else:
        print(__doc__)
        return 64
    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
