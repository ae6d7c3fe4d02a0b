#!/usr/bin/env python3
"""Render the built-in assets for one site origin.

The files under src/ (and the page bridge script that the host injects) carry
the placeholders @QUELLORA_SITE_ORIGIN@ and @QUELLORA_SITE_HOST@ (and the host's
own scripts @QUELLORA_IPC_ORIGIN@; the pages' background @QUELLORA_PAGE_COLOUR@, which the
window shows before they paint).  This is the one step that fills them in:
the build embeds its output, and page tests load the very same output in a
browser.
"""
import argparse
import pathlib
import re
import sys
import urllib.parse
from typing import NamedTuple

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "src"
BRIDGE = ROOT / "desktop" / "src" / "lib" / "bridge.js"
ORIGINS_HEADER = ROOT / "desktop" / "src" / "platform" / "origins.hpp"
PAGE_COLOUR_HEADER = ROOT / "desktop" / "src" / "lib" / "page_colour.hpp"
TEXT_SUFFIXES = {".html", ".js", ".css", ".json", ".svg"}


def header_constant(header: pathlib.Path, name: str) -> str:
    """A text constant of a header the host is built with."""
    match = re.search(rf'\b{name} = "([^"]+)";', header.read_text(encoding="utf-8"))
    if not match:
        sys.exit(f"render_assets: {name} not found in {header}")
    return match.group(1)


def shell_origin(name: str) -> str:
    """One of the shell's own origins."""
    return header_constant(ORIGINS_HEADER, name)


# The host's command channel: a custom scheme of its own (see docs/ARCHITECTURE.md).
IPC_ORIGIN = shell_origin("kIpcOrigin")
# The pages' background, which the window shows before they paint.
PAGE_COLOUR = header_constant(PAGE_COLOUR_HEADER, "kPageColour")


class Site(NamedTuple):
    """The site as the engine sees it: the serialised origin, the host and the port."""
    origin: str
    host: str
    port: int


# A DNS name or an IPv4 address: what the engine writes back unchanged, in lower case.
HOST = re.compile(r"[a-z0-9.-]+")


def site_parts(origin: str) -> Site:
    """The one rule that turns the configured site origin into what the program names: the
    origin as the engine serialises it (lower case, no path, the port only when not 443)."""
    parsed = urllib.parse.urlsplit(origin)
    try:
        port = 443 if parsed.port is None else parsed.port
    except ValueError:  # not a number, or out of range
        port = 0
    host = (parsed.hostname or "").lower()
    if parsed.scheme != "https" or not HOST.fullmatch(host) or not 0 < port < 65536 \
            or parsed.path not in ("", "/") or parsed.query or parsed.fragment \
            or parsed.username or parsed.password:
        sys.exit(f"render_assets: the site origin must be a bare https origin, got {origin!r}")
    netloc = host if port == 443 else f"{host}:{port}"
    return Site(f"https://{netloc}", host, port)


def render_text(text: str, origin: str, host: str) -> str:
    return (text.replace("@QUELLORA_SITE_ORIGIN@", origin).replace("@QUELLORA_SITE_HOST@", host)
            .replace("@QUELLORA_IPC_ORIGIN@", IPC_ORIGIN)
            .replace("@QUELLORA_PAGE_COLOUR@", PAGE_COLOUR))


def content_security_policy(origin: str) -> str:
    """The policy that every HTML answer of the built-in origin carries."""
    directives = [
        ("default-src", ["'self'", "ipc:", IPC_ORIGIN]),
        ("script-src", ["'self'"]),
        ("style-src", ["'self'", "'unsafe-inline'"]),
        ("img-src", ["'self'", "data:", "blob:", origin]),
        ("font-src", ["'self'", "data:"]),
        ("media-src", ["'self'", "blob:", "data:"]),
        ("connect-src", ["'self'", "ipc:", IPC_ORIGIN, origin]),
    ]
    return "; ".join(name + " " + " ".join(sources) for name, sources in directives)


def asset_files() -> list[pathlib.Path]:
    return sorted(p for p in ASSETS.rglob("*") if p.is_file() and not p.name.startswith("."))


def render_file(src: pathlib.Path, origin: str, host: str) -> bytes:
    data = src.read_bytes()
    if src.suffix in TEXT_SUFFIXES:
        data = render_text(data.decode("utf-8"), origin, host).encode("utf-8")
    return data


def write_if_changed(path: pathlib.Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() and path.read_bytes() == data:
        return
    path.write_bytes(data)


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site-origin", required=True)
    ap.add_argument("--out", help="folder that receives the rendered assets")
    ap.add_argument("--print-csp", action="store_true",
                    help="print the content security policy of the built-in pages and stop")
    ap.add_argument("--bridge-out", help="also write the rendered page bridge script here")
    args = ap.parse_args()
    origin, host, _ = site_parts(args.site_origin)
    if args.print_csp:
        print(content_security_policy(origin))
        return
    if not args.out:
        ap.error("--out is required")
    out = pathlib.Path(args.out)
    for src in asset_files():
        write_if_changed(out / src.relative_to(ASSETS), render_file(src, origin, host))
    if args.bridge_out and BRIDGE.exists():
        write_if_changed(pathlib.Path(args.bridge_out), render_file(BRIDGE, origin, host))


if __name__ == "__main__":
    main()
