"""Runs every step of the main job twice in one folder, the second time over
the first run's outputs, and compares what the two runs wrote.

    rerun_test.py <steps script> <program folder> <harness folder> <work folder>

The first run goes into <work folder>/out and is copied aside; the second
runs stage by stage in the same folder. Every stage must succeed again, and
every file must equal the first run's: FITS headers card for card (except
the cards that carry the date or the run time), FITS data byte for byte,
text line for line (except the lines that carry the date or the run time),
anything else byte for byte. A failure names the stage: the one that
failed, or the last one that wrote a file that differs.
"""
import os
import re
import shutil
import subprocess
import sys
import time

CARD = 80
BLOCK = 2880

# Cards whose value is the date or time of the run.
RUN_TIME_CARDS = re.compile(r"^(DATE|DATE-\S*|\S*RTIME|CREATED|\S*DATETIME)$")
# Log and table lines that carry the date or time of the run.
RUN_TIME_LINES = [
    re.compile(p)
    for p in (
        r"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ",
        r"\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9]\d, \d{4}",
        r"\b\d{4}-\d\d-\d\d[T ]\d\d:\d\d",
        r"\b\d\d/\d\d/\d\d at \d\d:\d\d:\d\d",
        r"[Tt]ime\s*[=:]\s*[0-9.]+\s*(s|sec|seconds)?\b",
        r"\b[0-9.]+ (s|sec|seconds)\b",
    )
]


def fits_hdus(data):
    """The HDUs of a FITS file: (header cards, data bytes) pairs."""
    hdus, at = [], 0
    while at < len(data):
        cards, end = [], False
        while not end:
            block = data[at:at + BLOCK]
            if len(block) < BLOCK:
                raise ValueError("a header block is cut short at byte %d" % at)
            at += BLOCK
            for k in range(0, BLOCK, CARD):
                card = block[k:k + CARD].decode("ascii", "replace")
                if card.startswith("END" + " " * 5):
                    end = True
                    break
                cards.append(card)
        size = data_size(cards)
        hdus.append((cards, data[at:at + size]))
        at += (size + BLOCK - 1) // BLOCK * BLOCK
    return hdus


def card_value(cards, key, default=0):
    for card in cards:
        if card[:8].rstrip() == key and card[8:10] == "= ":
            return int(card[10:].split("/")[0].strip())
    return default


def data_size(cards):
    naxis = card_value(cards, "NAXIS")
    if naxis == 0:
        return 0
    count = 1
    for n in range(1, naxis + 1):
        count *= card_value(cards, "NAXIS%d" % n)
    bits = abs(card_value(cards, "BITPIX"))
    return bits // 8 * card_value(cards, "GCOUNT", 1) * (card_value(cards, "PCOUNT") + count)


def run_time_line(text):
    return any(p.search(text) for p in RUN_TIME_LINES)


def kept_cards(cards):
    """The cards less those of the run's date and time (a date-like keyword,
    or a comment card that holds the date)."""
    return [c for c in cards if not RUN_TIME_CARDS.match(c[:8].rstrip()) and not run_time_line(c)]


def kept_lines(text):
    return [l for l in text.splitlines() if not run_time_line(l)]


def difference(first, second):
    """How two versions of a file differ, or None when they agree."""
    with open(first, "rb") as f:
        a = f.read()
    with open(second, "rb") as f:
        b = f.read()
    if a == b:
        return None
    if a.startswith(b"SIMPLE  =") and b.startswith(b"SIMPLE  ="):
        try:
            ha, hb = fits_hdus(a), fits_hdus(b)
        except ValueError as e:
            return str(e)
        if len(ha) != len(hb):
            return "%d HDUs, then %d" % (len(ha), len(hb))
        for n, ((ca, da), (cb, db)) in enumerate(zip(ha, hb)):
            ka, kb = kept_cards(ca), kept_cards(cb)
            if ka != kb:
                changed = [x for x, y in zip(ka, kb) if x != y] or ka[len(kb):] or kb[len(ka):]
                return "HDU %d: header card %r changed" % (n, changed[0].rstrip())
            if da != db:
                return "HDU %d: the data differ" % n
        return None
    try:
        la, lb = kept_lines(a.decode()), kept_lines(b.decode())
    except UnicodeDecodeError:
        return "the bytes differ"
    if la == lb:
        return None
    for x, y in zip(la, lb):
        if x != y:
            return "line %r became %r" % (x, y)
    return "%d lines, then %d" % (len(la), len(lb))


def disagrees_so_far(first, out, name):
    """Whether a file of the second run, part way through it, already differs
    from the first run's: a text file that later stages extend must begin
    with the first run's lines, any other file must equal it."""
    old, new = os.path.join(first, name), os.path.join(out, name)
    if not os.path.exists(old):
        return True
    with open(old, "rb") as f:
        a = f.read()
    with open(new, "rb") as f:
        b = f.read()
    if a.startswith(b"SIMPLE  ="):
        return difference(old, new) is not None
    try:
        whole, part = kept_lines(a.decode()), kept_lines(b.decode())
    except UnicodeDecodeError:
        return a != b
    return whole[:len(part)] != part


def files(folder):
    found = set()
    for top, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(top, name), folder))
    return found


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main(steps, bin_dir, harness, work):
    out, first = os.path.join(work, "out"), os.path.join(work, "first")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    done = run([steps, bin_dir, harness, out])
    if done.returncode != 0:
        print(done.stdout)
        print("FAIL: the first run failed (exit %d)" % done.returncode)
        return 1
    shutil.copytree(out, first, symlinks=True)
    stages = run([steps, "--stages"]).stdout.split()
    writer = {}  # every file of the second run: the last stage that wrote it
    first_off = {}  # the stage after which a file first disagreed with the first run
    failed = []
    for stage in stages:
        before = time.time_ns()
        time.sleep(0.01)  # the stage's writes then carry later times
        done = run([steps, bin_dir, harness, out, stage])
        if done.returncode != 0:
            print(done.stdout)
            failed.append("stage %s: failed on the rerun (exit %d)" % (stage, done.returncode))
        for name in files(out):
            if os.stat(os.path.join(out, name)).st_mtime_ns > before:
                writer[name] = stage
                if name not in first_off and disagrees_so_far(first, out, name):
                    first_off[name] = stage
    for name in sorted(files(first) | files(out)):
        if not os.path.exists(os.path.join(out, name)):
            failed.append("%s: the rerun removed it" % name)
            continue
        if not os.path.exists(os.path.join(first, name)):
            failed.append("stage %s: %s is new in the rerun" % (writer.get(name, "?"), name))
            continue
        problem = difference(os.path.join(first, name), os.path.join(out, name))
        if problem:
            stage = first_off.get(name, writer.get(name, "?"))
            failed.append("stage %s: %s differs: %s" % (stage, name, problem))
    for line in failed:
        print("FAIL: " + line)
    print("%d stages run again, %d files compared, %d problems" %
          (len(stages), len(files(first)), len(failed)))
    if failed:
        return 1
    shutil.rmtree(work)  # both runs kept only to look into a failure
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[3].strip())
        sys.exit(64)
    sys.exit(main(*sys.argv[1:]))
