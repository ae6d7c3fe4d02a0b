#!/usr/bin/env python3
"""Refuses a page script that calls a host command the program does not have.

The pages write command names as literals (`invoke('focus_shield', ...)`); the program spells
each name once, in desktop/src/lib/command_names.hpp. This reads both and fails, naming file and
line, for every literal call whose name is not in that list, so a renamed command cannot leave a
page calling the old name. The build runs it before the core compiles.

Usage: check_command_names.py COMMAND_NAMES_HPP SCRIPT... [--stamp STAMP]
"""

import pathlib
import re
import sys

NAME = re.compile(r'inline\s+constexpr\s+std::string_view\s+k\w+\s*=\s*"([a-z0-9_]+)"')
CALL = re.compile(r"""\binvoke\(\s*(['"])([^'"]*)\1""")


def command_names(header: str) -> set:
    return set(NAME.findall(header))


def unknown_calls(names: set, path: str, text: str):
    for match in CALL.finditer(text):
        if match.group(2) not in names:
            line = text.count("\n", 0, match.start()) + 1
            yield f"{path}:{line}: no host command is named {match.group(2)!r}"


def main(argv):
    args = argv[1:]
    stamp = None
    if "--stamp" in args:
        at = args.index("--stamp")
        stamp = args[at + 1]
        del args[at:at + 2]
    if len(args) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    names = command_names(pathlib.Path(args[0]).read_text(encoding="utf-8"))
    if not names:
        print(f"{args[0]}: no command names found", file=sys.stderr)
        return 1
    problems = []
    for script in args[1:]:
        problems += unknown_calls(names, script, pathlib.Path(script).read_text(encoding="utf-8"))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    if stamp:
        pathlib.Path(stamp).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
