"""Reads a table with astropy, letting it guess the format.

  astropy_table.py <table>
      prints the column names, then the kind of each column (i integer,
      f floating point, U text), then one line per row; fields are
      separated by tabs
Exits with 77 when astropy is not installed, with 1 and astropy's message
when it cannot read the table.
"""
import sys

try:
    from astropy.io import ascii
except ImportError:
    sys.exit(77)


def main(path):
    try:
        t = ascii.read(path)
    except Exception as e:  # every refusal is reported, whatever its class
        print("astropy cannot read %s: %s" % (path, e))
        sys.exit(1)
    print("\t".join(t.colnames))
    print("\t".join(t[name].dtype.kind for name in t.colnames))
    for row in t:
        print("\t".join(str(v) for v in row))


if __name__ == "__main__":
    main(sys.argv[1])
