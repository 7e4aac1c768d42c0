#!/usr/bin/env python3
"""Keeps one include style: an include shows the folder its header lives in.

A project header from the including file's own folder is named bare
("Query.h" inside src/session). Any other one is named by its folder:
headers under src/ relative to src/ ("session/Query.h", "engine/ui/PrintJob.h"),
every other project header relative to the repository's root
("db/plantserver.h", "tests/common/backends.h", "app/HostOptions.h"). The
build puts exactly those two roots on the include path, so src/common and
tests/common cannot be mistaken for one another.

    scripts/includes.py --check   lists every include out of the rule (exit 1)
    scripts/includes.py --fix     rewrites them, then lets clang-format-14
                                  re-sort the include blocks it touched

Only quoted includes that name a header of the tree are looked at: Qt and
system headers (<...>), generated ones (moc, ui_, configured headers in a
build folder) and anything the tree does not hold are left as they are. A
bare name held by several folders is taken from the including file's own
folder when it has one, otherwise reported, never guessed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
# The folders whose sources follow the rule.
SCANNED = ("src", "app", "db", "tests", "bench")
# Built against the installed tree, as a host outside the project is:
# it includes the public header the way the package installs it.
EXCLUDED = ("tests/install",)
HEADER_EXT = (".h", ".hpp")
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"(.*)$')


def rel(path):
    return os.path.relpath(path, ROOT).replace(os.sep, "/")


def walk_sources():
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            if any(rel(dirpath) == e or rel(dirpath).startswith(e + "/") for e in EXCLUDED):
                dirnames[:] = []
                continue
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    yield os.path.join(dirpath, name)


def root_clashes():
    """Folder names both include roots would answer for."""
    def folders(path):
        return {d for d in os.listdir(path) if os.path.isdir(os.path.join(path, d)) and not d.startswith(".")}
    return sorted(folders(SRC) & folders(ROOT))


class Tree:
    def __init__(self, files):
        self.headers = {f for f in files if f.endswith(HEADER_EXT)}
        self.by_name = {}
        for h in sorted(self.headers):
            self.by_name.setdefault(os.path.basename(h), []).append(h)

    def resolve(self, includer, name):
        """The header an include names: (path, None), (None, None) when it
        is not one of the tree's, or (None, reason) when it cannot be told."""
        here = os.path.dirname(includer)
        if "/" not in name:
            own = os.path.join(here, name)
            if own in self.headers:
                return own, None
            found = self.by_name.get(name, [])
            if len(found) == 1:
                return found[0], None
            if found:
                return None, "ambiguous: " + ", ".join(rel(f) for f in found)
            return None, None
        for base in (here, SRC, ROOT):
            path = os.path.normpath(os.path.join(base, name))
            if path in self.headers:
                return path, None
        return None, None

    @staticmethod
    def spelling(includer, header):
        if os.path.dirname(header) == os.path.dirname(includer):
            return os.path.basename(header)
        if header.startswith(SRC + os.sep):
            return os.path.relpath(header, SRC).replace(os.sep, "/")
        return rel(header)


def scan(path, tree):
    """The file's lines with the rule applied, and what could not be."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.readlines()
    problems = []
    out = []
    for number, line in enumerate(lines, 1):
        body = line.rstrip("\r\n")
        m = INCLUDE.match(body)
        if m:
            header, reason = tree.resolve(path, m.group(2))
            if reason:
                problems.append((number, m.group(2), reason))
            elif header:
                want = tree.spelling(path, header)
                if want != m.group(2):
                    problems.append((number, m.group(2), 'should be "%s"' % want))
                    line = m.group(1) + '"' + want + '"' + m.group(3) + line[len(body):]
        out.append(line)
    return out, lines, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true", help="list includes out of the rule, exit 1 if any")
    mode.add_argument("--fix", action="store_true", help="rewrite includes to the rule")
    mode.add_argument("--count", action="store_true", help="bare and folder-named project includes per folder")
    args = parser.parse_args()

    clashes = root_clashes()
    if clashes:
        for c in clashes:
            print("includes: src/%s and %s/ both exist: \"%s/...\" would name either" % (c, c, c), file=sys.stderr)
        return 1

    files = list(walk_sources())
    tree = Tree(files)
    if args.count:
        counts = {}
        for path in files:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and tree.resolve(path, m.group(2))[0]:
                        c = counts.setdefault(rel(os.path.dirname(path)), [0, 0])
                        c["/" in m.group(2)] += 1
        print("%-24s %6s %12s" % ("folder", "bare", "with folder"))
        for folder in sorted(counts):
            print("%-24s %6d %12d" % (folder, counts[folder][0], counts[folder][1]))
        total = [sum(c[i] for c in counts.values()) for i in (0, 1)]
        print("%-24s %6d %12d" % ("total", total[0], total[1]))
        return 0

    changed = []
    left = 0
    for path in files:
        out, lines, problems = scan(path, tree)
        for number, name, reason in problems:
            fixable = reason.startswith("should be")
            if args.check or not fixable:
                print('%s:%d: "%s": %s' % (rel(path), number, name, reason), file=sys.stderr)
            if not fixable or args.check:
                left += 1
        if args.fix and out != lines:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.writelines(out)
            changed.append(path)

    if changed:
        # A renamed include may now sort elsewhere in its block.
        fmt = shutil.which("clang-format-14")
        if fmt:
            subprocess.run([fmt, "-i", "--style=file"] + changed, check=True, cwd=ROOT)
        else:
            print("includes: clang-format-14 not found: run bash scripts/format.sh on the files changed", file=sys.stderr)
        print("includes: %d files rewritten" % len(changed))
    if left:
        if args.check:
            print("includes: %d includes out of the rule; python3 scripts/includes.py --fix "
                  "rewrites them" % left, file=sys.stderr)
        else:
            print("includes: %d includes could not be rewritten" % left, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
