"""Reads colorlink's tables back with astropy, letting it guess the format.

  table_readback.py <table>
      prints the column names joined by commas, then each row's cells
      joined by commas
Exits with 77 when astropy is not installed.
"""
import sys

try:
    from astropy.io import ascii
except ImportError:
    sys.exit(77)


def main(path):
    table = ascii.read(path)
    print(",".join(table.colnames))
    for row in table:
        print(",".join(str(v) for v in row))


if __name__ == "__main__":
    main(sys.argv[1])
