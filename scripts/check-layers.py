#!/usr/bin/env python3
"""Every library folder includes only folders below it.

usage: check-layers.py ROOT LAYER...   (the layers from the bottom up)

Prints each include that reaches a folder above its own and exits 1 if
there is one. Folders that are not layers (resources/, a .ui header) are
not checked.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    layers = sys.argv[2:]
    rank = {layer: i for i, layer in enumerate(layers)}
    upward = []
    for layer in layers:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if rank.get(target, -1) > rank[layer]:
                        upward.append(f"{os.path.relpath(path, root)} includes {target}/")
    for line in upward:
        print(line)
    print(f"layers: {len(upward)} include(s) reaching up" if upward else "layers: every include points down")
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
