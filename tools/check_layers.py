#!/usr/bin/env python3
"""Refuses an include that points up the floors of desktop/src.

Every folder lists the folders its files may include (by their path from desktop/src, as
HACKING asks). A folder's subfolders belong to it unless they have a row of their own; a
header without a folder is the program's, except the generated build_config.hpp, which is the
core's. The build runs this before it compiles the core, so a wrong arrow fails the build.

Usage: check_layers.py DESKTOP_SRC [STAMP]  (STAMP is touched when every include is allowed)
"""

import pathlib
import re
import sys

# What each folder may include. The tray reaches the core only through tray/tray_host.hpp,
# which the core implements; the core wires the tray in. "program" is desktop/src itself.
ALLOWED = {
    "base": {"base"},
    "url": {"url", "base"},
    "platform/os": {"platform/os", "base"},
    "update": {"update", "platform/os", "base"},
    "platform": {"platform", "platform/os", "update", "url", "base"},
    "platform/fake": {"platform/fake", "platform", "platform/os", "url", "base"},
    "platform/os/posix": {"platform/os/posix", "platform/os", "base"},
    "platform/os/windows": {"platform/os/windows", "platform/os", "base"},
    "platform/gtk": {"platform/gtk", "platform", "platform/os", "update", "url", "base"},
    "platform/win32": {"platform/win32", "platform", "platform/os", "platform/os/windows", "update",
                       "url", "base"},
    "tray": {"tray", "platform", "platform/os", "url", "base"},
    "lib": {"lib", "tray", "platform", "platform/os", "url", "update", "base"},
    # The program reaches its backend only through the factory (platform/desktop_backend.hpp):
    # no backend folder is in its row.
    "program": {"program", "lib", "tray", "platform", "platform/os", "url", "update", "base"},
}
GENERATED = {"build_config.hpp": "lib"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path: str) -> str:
    """The row a path from desktop/src belongs to: its longest listed folder, else its first part."""
    if "/" not in path:
        return GENERATED.get(path, "program")
    parts = path.split("/")
    for length in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in ALLOWED:
            return candidate
    return parts[0]


def wrong_includes(root: pathlib.Path):
    for source in sorted(root.rglob("*")):
        if source.suffix not in {".cpp", ".hpp"}:
            continue
        relative = source.relative_to(root).as_posix()
        folder = folder_of(relative)
        allowed = ALLOWED.get(folder)
        if allowed is None:
            continue
        text = source.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            target = folder_of(match.group(1))
            if target not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                yield f"{relative}:{line}: {folder}/ may not include {match.group(1)}"


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = list(wrong_includes(pathlib.Path(argv[1])))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    if len(argv) == 3:
        pathlib.Path(argv[2]).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
