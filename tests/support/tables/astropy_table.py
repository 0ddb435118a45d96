"""Reads tables with astropy, letting it guess the format.

  astropy_table.py <table> [<table> ...]
      for each table prints "== <table>", the column names, the kind of
      each column (i integer, f floating point, U text), then one line per
      row, fields separated by tabs; or "!! <table>" and astropy's message
      when it cannot read the table
Exits with 77 when astropy is not installed.
"""
import sys

try:
    from astropy.io import ascii
except ImportError:
    sys.exit(77)


def show(path):
    try:
        t = ascii.read(path)
    except Exception as e:  # every refusal is reported, whatever its class
        print("!! %s" % path)
        print(str(e).replace("\n", " "))
        return
    print("== %s" % path)
    print("\t".join(t.colnames))
    print("\t".join(t[name].dtype.kind for name in t.colnames))
    for row in t:
        print("\t".join(str(v) for v in row))


if __name__ == "__main__":
    for path in sys.argv[1:]:
        show(path)
