#!/usr/bin/env python3
"""Fails on an include that points up the layers of src/ and tools/.

Usage: check_layers.py SOURCE_DIR

A file belongs to the row of LAYERS that names it most closely (a file by its path, then a
state header by its name, then a folder); it may include the files of its own row and of
the rows below. Every failing include is printed as FILE:LINE: and the exit status is 1.
"""
import fnmatch
import os
import re
import sys

# Top to bottom.
LAYERS = [
    ("tools", ["tools/"]),
    ("authoring", ["authoring/"]),
    ("entry", ["core/"]),
    ("statements", ["statements/"]),
    ("interaction", ["interaction/"]),
    ("values", ["values/"]),
    ("script", ["script/"]),
    ("graphics", ["graphics/"]),
    ("input", ["input/"]),
    ("container", ["container/"]),
    # The player's record and the two ways every layer takes: the allocator and the exit.
    ("record", ["core/player.h", "core/fatal.h", "core/tracked_memory.h", "*_state.h"]),
    ("format", ["format/"]),
    # The hosts plug in under the virtual PC: they implement its Host and see nothing above it.
    ("hosts", ["hosts/"]),
    ("platform", ["platform/"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def specificity(pattern, path):
    """How closely pattern names path: 3 the file, 2 a state header, 1 its folder, 0 not."""
    if pattern.endswith("/"):
        return 1 if path.startswith(pattern) else 0
    if "*" in pattern:
        return 2 if fnmatch.fnmatch(os.path.basename(path), pattern) else 0
    return 3 if path == pattern else 0


def layer_of(path):
    """The index of path's row in LAYERS, or None when no row names it."""
    best, best_rank = None, 0
    for index, (_, patterns) in enumerate(LAYERS):
        for pattern in patterns:
            rank = specificity(pattern, path)
            if rank > best_rank:
                best, best_rank = index, rank
    return best


def sources(root):
    """Every source under src/ and tools/, as (path on disk, path as the layers name it)."""
    for top, prefix in (("src", ""), ("tools", "tools/")):
        base = os.path.join(root, top)
        for folder, _, names in os.walk(base):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    disk = os.path.join(folder, name)
                    yield disk, prefix + os.path.relpath(disk, base).replace(os.sep, "/")


def resolve(root, including, disk, target):
    """The layer name of an included file: beside the includer first, then under src/."""
    beside = os.path.join(os.path.dirname(disk), target)
    if os.path.isfile(beside):
        return os.path.dirname(including) + "/" + target if "/" in including else target
    if os.path.isfile(os.path.join(root, "src", target)):
        return target
    return None


def problems(root):
    for disk, path in sources(root):
        own = layer_of(path)
        if own is None:
            yield f"{disk}:1: belongs to no layer"
            continue
        with open(disk, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, disk, match.group(1))
                if target is None:
                    yield f"{disk}:{number}: includes {match.group(1)}, which is not in the tree"
                    continue
                theirs = layer_of(target)
                if theirs is None:
                    yield f"{disk}:{number}: includes {target}, which belongs to no layer"
                elif theirs < own:
                    yield (f"{disk}:{number}: {LAYERS[own][0]} includes {target} of "
                           f"{LAYERS[theirs][0]}, a layer above it")


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    found = list(problems(argv[1]))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
