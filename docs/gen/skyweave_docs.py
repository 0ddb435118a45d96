#!/usr/bin/env python3
"""Generated parts of the program reference pages and the man pages.

Each program's doc dump (built beside the program, never installed) prints
its usage text ("<dump> usage") and its parameter rows and status tables as
JSON ("<dump> facts"). This script renders them as the three generated
blocks of docs/programs/<name>.md and as man/man1/<name>.1.

  write      rewrites the generated blocks (only between their markers) and
             the man pages
  check      exits 1 when a page's blocks or a man page differ from what the
             code generates, naming each such file
  skeleton   writes a new page with the fixed headings and empty markers
"""

import argparse
import json
import os
import re
import subprocess
import sys

BLOCKS = ("synopsis", "parameters", "status-codes")
HEADINGS = ("Synopsis", "Example", "Inputs and outputs", "Parameters", "Status codes",
            "Behaviour", "Kept by design, and limits", "Performance")
BLOCK_AFTER = {"Synopsis": "synopsis", "Parameters": "parameters",
               "Status codes": "status-codes"}


def begin_marker(block):
    return "<!-- BEGIN GENERATED %s -->" % block


def end_marker(block):
    return "<!-- END GENERATED %s -->" % block


class DocError(Exception):
    pass


# ---------------------------------------------------------------- program facts

def read_manifest(path):
    programs = []
    with open(path) as f:
        for line in f:
            if line.strip():
                name, kind, folder = line.split()
                programs.append({"name": name, "kind": kind, "folder": folder})
    return programs


def run_dump(dumps, name, request):
    path = os.path.abspath(os.path.join(dumps, name + "_docdump"))
    if not os.path.exists(path):
        raise DocError("%s: no doc dump at %s (build the docs target)" % (name, path))
    done = subprocess.run([path, request], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          cwd=dumps)
    if done.returncode != 0:
        raise DocError("%s: the doc dump failed: %s" % (name, done.stderr.decode(errors="replace")))
    return done.stdout.decode("latin-1")


def usage_entries(usage):
    """The option lines of a usage text: (option, text of the line and of its
    continuation lines). An option line's first word is a dash and a letter,
    at most as deep as the first option line; the lines below it that are
    indented deeper, or not at all while it is indented, continue it."""
    entries = []
    current = None
    column = None
    for raw in usage.expandtabs(8).split("\n"):
        stripped = raw.strip()
        indent = len(raw) - len(raw.lstrip())
        word = stripped.split(" ")[0] if stripped else ""
        if re.match(r"^-[A-Za-z]", word) and (column is None or indent <= column):
            column = indent if column is None else column
            current = {"option": word.rstrip("#"), "text": stripped, "indent": indent}
            entries.append(current)
        elif current and stripped and (indent > current["indent"] or
                                      (indent == 0 and current["indent"] > 0)):
            current["text"] += " " + stripped
        else:
            current = None
    for e in entries:
        e["text"] = " ".join(e["text"].split())
    return entries


# A default the usage line states as one word: "default is RA)", "Default=5.0;",
# "(DEFAULT: 100),", "default 0 => image length".
DEFAULT_IN_USAGE = re.compile(
    r"\bdefault(?:\s+is|\s*=|\s*:)?\s*'?([^\s,;()']+)'?(?=\s*[,;).]|\s*$|\s+-\s|\s+=>)",
    re.IGNORECASE)


def default_from_usage(text):
    m = DEFAULT_IN_USAGE.search(text)
    return m.group(1) if m else ""


DESCRIPTOR = re.compile(r'(\w+)\s*(?:\[\])?\s*=\s*\{\s*"([^"]*)"\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\}')
# A parameter cell: its type, member name and, when the declaration builds
# it, its descriptor ("ListElement<int> box_x{kBoxX};"); a constructor that
# builds a member names it with its descriptor ("box_x(kBoxX)").
CELL = re.compile(r"\b(?:ListElement<\s*([^>]+?)\s*>|(StringCell))\s+(\w+)\s*(?:\{\s*(\w+)\s*\})?")
MEMBER_INIT = r"\b%s\s*[({]\s*(\w+)\s*[)}]"


def cell_type(cell, string_cell):
    return "text" if string_cell or "char" in cell else cell


def descriptor_types(tool):
    """The cell type of each descriptor the tool's sources build a cell of."""
    texts = []
    for entry in sorted(os.listdir(tool)):
        if entry.endswith((".h", ".cpp")):
            with open(os.path.join(tool, entry)) as f:
                texts.append(f.read())
    text = "\n".join(texts)
    types = {}
    for cell, string_cell, member, descriptor in CELL.findall(text):
        kind = cell_type(cell, string_cell)
        if descriptor:
            types.setdefault(descriptor, kind)
            continue
        for built in re.findall(MEMBER_INIT % re.escape(member), text):
            types.setdefault(built, kind)
    return types


def classlib_descriptors(source, folder):
    """A class-library tool's parameters from its descriptor arrays
    (descriptors.cpp: {namelist key, option, FITS keyword}) and the types of
    the parameter cells built from them in the tool's sources."""
    tool = os.path.join(source, folder)
    with open(os.path.join(tool, "descriptors.cpp")) as f:
        found = DESCRIPTOR.findall(f.read())
    types = descriptor_types(tool)
    return [{"key": key, "option": "-" + option, "keyword": keyword,
             "type": types.get(var, ""), "default": "", "required": False, "usage": ""}
            for var, key, option, keyword in found]


def classlib_params(table, descriptors):
    """A class-library tool's rows: those of its command-line table when the
    dump has one, with the cell types of its descriptors; else the
    descriptors alone. Descriptors that the table lacks follow it."""
    if not table:
        return descriptors
    by_key = {d["key"]: d for d in descriptors}
    for p in table:
        if p["key"] in by_key:
            p["type"] = p["type"] or by_key[p["key"]]["type"]
    keys = {p["key"] for p in table}
    return table + [d for d in descriptors if d["key"] not in keys]


def complete_from_usage(params, synopsis):
    """Each row's usage line (from the usage text where the row has none),
    its option as the line writes it, a default the line states, and a row
    for every option of the usage text that no row holds (switches, and the
    programs without a row table)."""
    entries = usage_entries(synopsis)
    by_option = {}
    for e in entries:
        by_option.setdefault(e["option"], e["text"])
    for p in params:
        p["keyword"] = " ".join(p["keyword"].split())
        p["usage"] = " ".join(p["usage"].split()) or by_option.get(p["option"], "")
        # An option matched by its first letters reads as the line writes it
        # ("-ga" reads "-gain"), and so does a numbered one ("-m" reads "-m#").
        word = p["usage"].split(" ")[0]
        if p["option"] and word.startswith(p["option"]):
            p["option"] = word
        if not p["default"] and not p["required"]:
            p["default"] = default_from_usage(p["usage"])
    known = {p["option"] for p in params} | {p["usage"] for p in params}
    for e in entries:
        if e["option"] not in known and e["text"] not in known:
            known.add(e["option"])
            params.append({"key": "", "option": e["option"], "keyword": "", "type": "",
                           "default": default_from_usage(e["text"]), "required": False,
                           "usage": e["text"]})
    return params


def program_facts(args, program):
    name = program["name"]
    synopsis = run_dump(args.dumps, name, "usage")
    facts = json.loads(run_dump(args.dumps, name, "facts"))
    params = facts["parameters"]
    if program["kind"] == "classlib":
        params = classlib_params(params, classlib_descriptors(args.source, program["folder"]))
    facts["parameters"] = complete_from_usage(params, synopsis)
    facts["synopsis"] = synopsis
    return facts


# ---------------------------------------------------------------- markdown

def md_text(text):
    out = text.replace("\\", "\\\\")
    for c in "|*_`[]":
        out = out.replace(c, "\\" + c)
    return out.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def md_code(text):
    text = text.strip()
    return "`%s`" % text.replace("|", "\\|") if text else ""


def md_synopsis(facts):
    return "```text\n" + facts["synopsis"].rstrip("\n") + "\n```\n"


def md_parameters(facts):
    lines = ["| Namelist key | Option | FITS keyword or echo label | Type | Default | Usage |",
             "|---|---|---|---|---|---|"]
    for p in facts["parameters"]:
        keyword = md_code(p["keyword"]) if facts["kind"] == "classlib" else md_text(p["keyword"])
        default = "required" if p["required"] and not p["default"] else md_code(p["default"])
        lines.append("| %s | %s | %s | %s | %s | %s |" % (
            md_code(p["key"]), md_code(p["option"]), keyword, md_text(p["type"]), default,
            md_text(p["usage"])))
    return "\n".join(lines) + "\n"


def md_status(facts):
    out = [md_text(facts["exit_status"]), ""]
    for table in facts["codes"]:
        out += ["**%s**" % table["title"], "", "| Code | Name |", "|---|---|"]
        out += ["| %s | %s |" % (md_code(code), md_code(name)) for code, name in table["rows"]]
        out.append("")
    return "\n".join(out)


def generated_blocks(facts):
    return {"synopsis": md_synopsis(facts), "parameters": md_parameters(facts),
            "status-codes": md_status(facts)}


def split_page(text, page):
    """The page cut at its marker pairs: a dict block -> (start, end) of the
    text between BEGIN's line and END's line."""
    spans = {}
    for block in BLOCKS:
        begin = text.find(begin_marker(block))
        end = text.find(end_marker(block))
        if begin < 0 or end < 0 or end < begin:
            raise DocError("%s: the marker pair of the %s block is missing" % (page, block))
        start = text.find("\n", begin) + 1
        line_of_end = text.rfind("\n", 0, end) + 1
        if start == 0 or line_of_end < start:
            raise DocError("%s: the markers of the %s block need lines of their own" % (page, block))
        spans[block] = (start, line_of_end)
    return spans


def splice(text, blocks, page):
    spans = split_page(text, page)
    for block in sorted(BLOCKS, key=lambda b: spans[b][0], reverse=True):
        start, end = spans[block]
        text = text[:start] + blocks[block] + text[end:]
    return text


def plain_text(markdown):
    """Markdown of a sentence as plain text: links by their text, no code or
    emphasis marks."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", markdown)
    return re.sub(r"[`*]", "", text)


def page_summary(text, name, page):
    """The page's one sentence: the paragraph below its title."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.strip() == "# " + name:
            para = []
            for follow in lines[i + 1:]:
                if follow.startswith("#") or (para and not follow.strip()):
                    break
                if follow.strip():
                    para.append(follow.strip())
            if para:
                return plain_text(" ".join(para))
            break
    raise DocError("%s: no one-sentence summary below the title \"# %s\"" % (page, name))


# ---------------------------------------------------------------- man pages

def roff_text(text):
    out = text.replace("\\", "\\e").replace("-", "\\-")
    if out.startswith((".", "'")):
        out = "\\&" + out
    return out


def roff_bold(text):
    return "\\fB%s\\fR" % roff_text(text)


def man_page(program, facts, summary, all_programs, version):
    name = program["name"]
    out = ['.TH %s 1 "" "Skyweave %s" "Skyweave programs"' % (name.upper(), version),
           ".SH NAME", "%s \\- %s" % (name, roff_text(summary)),
           ".SH SYNOPSIS", ".nf"]
    out += [roff_text(line) for line in facts["synopsis"].rstrip("\n").expandtabs(8).split("\n")]
    out += [".fi", ".SH DESCRIPTION", roff_text(summary),
            ".PP", "The reference page docs/programs/%s.md of the Skyweave sources gives an "
            "example run, the inputs and outputs and the behaviour in full." % name,
            ".SH PARAMETERS"]
    for p in facts["parameters"]:
        out += [".TP", roff_bold(p["option"] or p["key"])]
        facts_line = []
        if p["key"]:
            facts_line.append("namelist key " + roff_bold(p["key"]))
        if p["keyword"]:
            what = "FITS keyword" if facts["kind"] == "classlib" else "echo label"
            facts_line.append("%s \\(lq%s\\(rq" % (what, roff_text(p["keyword"].strip())))
        if p["type"]:
            facts_line.append(roff_text(p["type"]))
        if p["required"]:
            facts_line.append("required")
        elif p["default"]:
            facts_line.append("default " + roff_text(p["default"]))
        if facts_line:
            out += ["; ".join(facts_line) + ".", ".br"]
        out.append(roff_text(p["usage"]) if p["usage"] else "(no usage line)")
    out += [".SH EXIT STATUS", roff_text(facts["exit_status"])]
    for table in facts["codes"]:
        out += [".SS " + roff_text(table["title"]), ".nf"]
        out += [roff_text("%-10s %s" % (code, label)) for code, label in table["rows"]]
        out.append(".fi")
    top = program["folder"].split("/")[0]
    siblings = [p["name"] for p in all_programs
                if p["folder"].split("/")[0] == top and p["name"] != name]
    out.append(".SH SEE ALSO")
    if siblings:
        out.append(",\n".join("\\fB%s\\fR(1)" % s for s in siblings))
        out.append(".PP")
    out.append("docs/programs/%s.md in the Skyweave sources." % name)
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- commands

def expected_files(args, program, all_programs):
    """The page as the generator would leave it and the man page."""
    name = program["name"]
    page = os.path.join(args.pages, name + ".md")
    if not os.path.exists(page):
        raise DocError("%s: no page for %s (skyweave_docs.py skeleton writes one)" % (page, name))
    with open(page) as f:
        text = f.read()
    facts = program_facts(args, program)
    new_text = splice(text, generated_blocks(facts), page)
    man = man_page(program, facts, page_summary(text, name, page), all_programs, args.version)
    return page, text, new_text, os.path.join(args.man, name + ".1"), man


def read_or_empty(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read()


def command_write(args, programs, selected):
    os.makedirs(args.man, exist_ok=True)
    for program in selected:
        page, text, new_text, man_path, man = expected_files(args, program, programs)
        if new_text != text:
            with open(page, "w") as f:
                f.write(new_text)
            print("rewrote", page)
        if read_or_empty(man_path) != man:
            with open(man_path, "w") as f:
                f.write(man)
            print("rewrote", man_path)
    return 0


def changed_blocks(text, new_text, page):
    old = split_page(text, page)
    new = split_page(new_text, page)
    return [b for b in BLOCKS if text[old[b][0]:old[b][1]] != new_text[new[b][0]:new[b][1]]]


def command_check(args, programs, selected):
    stale = []
    for program in selected:
        try:
            page, text, new_text, man_path, man = expected_files(args, program, programs)
        except DocError as e:
            stale.append(str(e))
            continue
        if new_text != text:
            blocks = changed_blocks(text, new_text, page)
            stale.append("%s: the generated %s block%s differ%s from the code" % (
                page, ", ".join(blocks), "s" if len(blocks) > 1 else "",
                "" if len(blocks) > 1 else "s"))
        if read_or_empty(man_path) != man:
            stale.append("%s: differs from what the code and %s generate" % (man_path, page))
    for line in stale:
        print(line)
    if stale:
        print("%d file(s) out of date: run the docs target (cmake --build <build> --target docs)"
              % len(stale))
        return 1
    print("all %d pages and man pages are current" % len(selected))
    return 0


def command_skeleton(args):
    page = os.path.join(args.pages, args.name + ".md")
    if os.path.exists(page):
        raise DocError("%s: exists already" % page)
    out = ["# " + args.name, "", args.summary, ""]
    for heading in HEADINGS:
        out += ["## " + heading, ""]
        if heading in BLOCK_AFTER:
            out += [begin_marker(BLOCK_AFTER[heading]), end_marker(BLOCK_AFTER[heading]), ""]
    with open(page, "w") as f:
        f.write("\n".join(out))
    print("wrote", page)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--manifest", help="programs.txt of the build's docdump folder")
    parser.add_argument("--dumps", help="the build's docdump folder")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--pages", help="page folder (default: <source>/docs/programs)")
    parser.add_argument("--man", help="man page folder (default: <source>/man/man1)")
    parser.add_argument("--version", default="", help="the suite's version for the man pages")
    parser.add_argument("--only", help="comma-separated programs to handle (default: all)")
    parser.add_argument("command", choices=("write", "check", "skeleton"))
    parser.add_argument("name", nargs="?", help="skeleton: the program")
    parser.add_argument("summary", nargs="?", help="skeleton: its one sentence")
    args = parser.parse_args()
    args.pages = args.pages or os.path.join(args.source, "docs", "programs")
    args.man = args.man or os.path.join(args.source, "man", "man1")
    try:
        if args.command == "skeleton":
            return command_skeleton(args)
        programs = read_manifest(args.manifest)
        selected = programs
        if args.only:
            wanted = args.only.split(",")
            selected = [p for p in programs if p["name"] in wanted]
            if len(selected) != len(wanted):
                raise DocError("--only names a program that the build does not have")
        if args.command == "write":
            return command_write(args, programs, selected)
        return command_check(args, programs, selected)
    except DocError as e:
        print(e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
