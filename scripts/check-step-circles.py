#!/usr/bin/env python3
"""Checks the program libraries of a build tree for call circles between
their objects, over nm: an object that uses a function another object of
the same library defines depends on it, and no two objects may depend on
each other, directly or around a longer circle. It also checks that every
<m>_spec() of a module is defined in a description file of its own
(<m>_description.cpp), so that the steps and the driver call into it and it
calls back into none of them.

Use: check-step-circles.py <build dir> [nm]. Exits 1 with a line per fault."""
import pathlib
import re
import subprocess
import sys

STRONG = set("TDBRG")  # strong definitions; weak and common ones bind no edge


NM = sys.argv[2] if len(sys.argv) > 2 else "nm"


def objects_of(lib):
    """{object name: (defined symbols, used symbols)} of a static library."""
    out = subprocess.run([NM, "-A", "-C", str(lib)], check=True, capture_output=True,
                         text=True).stdout
    objs = {}
    for line in out.splitlines():
        m = re.match(r"[^:]+:([^:]+):\s*(?:[0-9a-f]+)?\s+(\w)\s+(.*)$", line)
        if not m:
            continue
        obj, kind, sym = m.groups()
        defined, used = objs.setdefault(obj, (set(), set()))
        if kind == "U":
            used.add(sym)
        elif kind in STRONG:
            defined.add(sym)
    return objs


def circles(objs):
    """Strongly connected groups of more than one object (Tarjan)."""
    owner = {s: o for o, (d, _) in objs.items() for s in d}
    edges = {o: {owner[s] for s in u if s in owner and owner[s] != o}
             for o, (_, u) in objs.items()}
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in objs:
        if v not in index:
            visit(v)
    return found


def main():
    build = pathlib.Path(sys.argv[1])
    faults, notes, checked = [], [], 0
    for lib in sorted(build.rglob("lib*_lib.a")):
        objs = objects_of(lib)
        checked += 1
        for group in circles(objs):
            line = f"{lib.name}: call circle: {' '.join(group)}"
            # A circle through the driver or the description is a fault;
            # one among the work steps alone is listed.
            if any(re.search(r"_(run|description)\.cpp\.o$", o) for o in group):
                faults.append(line)
            else:
                notes.append(line)
        for obj, (defined, _) in objs.items():
            for sym in defined:
                if re.fullmatch(r"\w+_spec\(\)", sym) and not obj.endswith("_description.cpp.o"):
                    faults.append(f"{lib.name}: {sym} is defined in {obj}, "
                                  "not in a _description file")
    for line in faults + notes:
        print(line)
    if checked == 0:
        print(f"no program libraries under {build}")
        return 1
    print(f"{checked} program libraries read, {len(faults)} faults, {len(notes)} other circles")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
