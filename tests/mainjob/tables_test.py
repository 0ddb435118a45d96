"""Reads every table of two or more columns that the main job wrote with
astropy, letting it guess the format, and reports each table it cannot read.

    tables_test.py <output folder of the main job>

A table is a text file of the run whose first line after the keyword lines
("\\...") is a column-name line ("|...|"). Exits 1 when a table that should
read fails, or a table listed as known to fail reads; 77 when astropy is
missing.
"""
import os
import sys
import warnings

try:
    from astropy.io import ascii
except ImportError:
    print("astropy is not installed: no table was read")
    sys.exit(77)

# Tables that the format's other readers are known to refuse, by their path in
# the output folder: none today. An entry goes with the mend of its writer (a
# listed table that reads fails the test, so the set cannot go stale).
KNOWN_FAILURES = set()


def column_names(path):
    """The names of the table's columns, or None for a file that is no table."""
    try:
        with open(path, encoding="ascii") as f:
            for line in f:
                if line.startswith("\\"):
                    continue
                if not line.startswith("|"):
                    return None
                return [c.strip() for c in line.rstrip("\n").strip("|").split("|")]
    except (UnicodeDecodeError, OSError):
        return None
    return None


def tables(folder):
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(top, name)
            if name.endswith((".fits", ".png")):
                continue
            names = column_names(path)
            if names is not None and len(names) >= 2:
                yield os.path.relpath(path, folder), names


def read_problem(path, names):
    """Why astropy cannot read the table as written, or None."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            table = ascii.read(path)
    except Exception as e:  # every reader's refusal counts, whatever its type
        lines = [l.strip() for l in str(e).splitlines() if l.strip()]
        return "%s: %s" % (type(e).__name__, lines[0] if lines else "")
    if list(table.colnames) != names:
        return "columns read as %s, written as %s" % (table.colnames, names)
    return None


def main(folder):
    failed, checked, known_failures = [], 0, 0
    for relative, names in tables(folder):
        checked += 1
        problem = read_problem(os.path.join(folder, relative), names)
        known = relative in KNOWN_FAILURES
        if problem and not known:
            failed.append("%s: astropy cannot read it: %s" % (relative, problem))
        elif problem:
            known_failures += 1
            print("known failure, %s: %s" % (relative, problem))
        elif known:
            failed.append("%s: listed as a known failure but reads: drop its entry" % relative)
    for line in failed:
        print(line)
    print("%d tables: %d read, %d known failures, %d failed" %
          (checked, checked - known_failures - len(failed), known_failures, len(failed)))
    if checked == 0:
        print("no table found in %s" % folder)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: tables_test.py <output folder of the main job>")
        sys.exit(64)
    sys.exit(main(sys.argv[1]))
