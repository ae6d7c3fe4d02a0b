#!/usr/bin/env python3
"""The build description: what one build folder was configured as, in one file.

CMake runs `write` when it configures a folder; the result, <build>/build-description.json,
is what the program's generated configuration (build_config.hpp), the package metadata, the
scripts, the tools and the tests take the site, the version and the flags from.  Its keys:

  siteOrigin             the site origin as the engine serialises it ("https://vmrk.example")
  siteHost, wwwHost      the site's host and its "www." host (another host, never the site)
  sitePort               the site's port (443 unless the origin names another)
  version                the program's version
  identifier             the application id: data folder, menu entry, icon, window class, bus name
  updaterPublicKey       base64 of the minisign public-key file updates must be signed with
  contentSecurityPolicy  the policy every HTML answer of the built-in origin carries
  automation, testCommands, sanitize, release   the build's flags (booleans)

The site values come from tools/render_assets.py, the one rule page tests render with too.

Readers: `load(build_dir)` from Python; `build_description.py get BUILD_DIR KEY` from the shell
(prints the value; booleans and numbers as JSON); tests/e2e/support/build-description.mjs
from JavaScript.
"""
import argparse
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import render_assets  # noqa: E402

FILE_NAME = "build-description.json"
FLAGS = ("automation", "testCommands", "sanitize", "release")


def describe(args: argparse.Namespace) -> dict:
    site = render_assets.site_parts(args.site_origin)
    return {
        "siteOrigin": site.origin,
        "siteHost": site.host,
        "wwwHost": "www." + site.host,
        "sitePort": site.port,
        "version": args.version,
        "identifier": args.identifier,
        "updaterPublicKey": args.updater_public_key,
        "contentSecurityPolicy": render_assets.content_security_policy(site.origin),
        **{flag: flag in args.flag for flag in FLAGS},
    }


def load(build_dir) -> dict:
    path = pathlib.Path(build_dir) / FILE_NAME
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except FileNotFoundError:
        sys.exit(f"build_description: no {path}; configure the folder first (scripts/build)")


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = ap.add_subparsers(dest="command", required=True)
    write = commands.add_parser("write", help="describe a build (CMake runs this)")
    write.add_argument("--out", required=True, help="the build folder")
    write.add_argument("--site-origin", required=True)
    write.add_argument("--version", required=True)
    write.add_argument("--identifier", required=True)
    write.add_argument("--updater-public-key", default="")
    write.add_argument("--flag", action="append", default=[], choices=FLAGS,
                       help="a flag that is on (repeatable)")
    get = commands.add_parser("get", help="print one value of a build's description")
    get.add_argument("build_dir")
    get.add_argument("key")
    args = ap.parse_args()

    if args.command == "write":
        text = json.dumps(describe(args), indent=2, ensure_ascii=False) + "\n"
        render_assets.write_if_changed(pathlib.Path(args.out) / FILE_NAME, text.encode("utf-8"))
        return
    description = load(args.build_dir)
    if args.key not in description:
        sys.exit(f"build_description: no key {args.key!r} (keys: {', '.join(description)})")
    value = description[args.key]
    print(value if isinstance(value, str) else json.dumps(value))


if __name__ == "__main__":
    main()
