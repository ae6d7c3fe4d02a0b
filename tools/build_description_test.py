"""The one rule that derives the site's values from the configured origin, and the description
file a build folder is read through."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import render_assets  # noqa: E402

TOOL = HERE / "build_description.py"


def tool(*args):
    return subprocess.run([sys.executable, str(TOOL), *args], capture_output=True, text=True)


class SiteParts(unittest.TestCase):
    def test_serialises_as_the_engine_does(self):
        for configured, origin, host, port in [
            ("https://vmrk.example", "https://vmrk.example", "vmrk.example", 443),
            ("HTTPS://VMRK.Example:443/", "https://vmrk.example", "vmrk.example", 443),
            ("https://other.test:8443", "https://other.test:8443", "other.test", 8443),
            ("https://127.0.0.1:9/", "https://127.0.0.1:9", "127.0.0.1", 9),
        ]:
            with self.subTest(configured):
                self.assertEqual(render_assets.site_parts(configured), (origin, host, port))

    def test_refuses_what_is_not_a_bare_https_origin(self):
        for configured in ["", "vmrk.example", "http://vmrk.example", "https://vmrk.example/path",
                           "https://vmrk.example/?q", "https://vmrk.example/#f",
                           "https://user@vmrk.example", "https://vmrk.example:0",
                           "https://vmrk.example:99999", "https://vmrk.example:x",
                           "https://[::1]", "https://exa mple", "https://bücher.example"]:
            with self.subTest(configured), self.assertRaises(SystemExit) as refused:
                render_assets.site_parts(configured)
            self.assertIn("bare https origin", str(refused.exception.code))


class Description(unittest.TestCase):
    def test_written_once_and_read_back_by_key(self):
        with tempfile.TemporaryDirectory() as build:
            written = tool("write", "--out", build, "--site-origin", "https://Other.test:8443/",
                           "--version", "2.0.0-rc.1", "--identifier", "org.example.app",
                           "--flag", "automation", "--flag", "release")
            self.assertEqual(written.returncode, 0, written.stderr)
            description = json.loads((pathlib.Path(build) / "build-description.json").read_text())
            self.assertEqual(description["siteOrigin"], "https://other.test:8443")
            self.assertEqual(
                [description[k] for k in ("siteHost", "wwwHost", "sitePort")],
                ["other.test", "www.other.test", 8443])
            self.assertEqual(description["contentSecurityPolicy"],
                             render_assets.content_security_policy("https://other.test:8443"))
            self.assertEqual(description["updaterPublicKey"], "")
            self.assertEqual(
                [description[f] for f in ("automation", "testCommands", "sanitize", "release")],
                [True, False, False, True])
            for key, printed in [("siteHost", "other.test\n"), ("version", "2.0.0-rc.1\n"),
                                 ("sitePort", "8443\n"), ("automation", "true\n")]:
                with self.subTest(key):
                    self.assertEqual(tool("get", build, key).stdout, printed)

    def test_a_wrong_key_or_an_unconfigured_folder_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as build:
            missing = tool("get", build, "siteHost")
            self.assertNotEqual(missing.returncode, 0)
            self.assertIn("configure the folder first", missing.stderr)
            tool("write", "--out", build, "--site-origin", "https://vmrk.example",
                 "--version", "1.0.0", "--identifier", "org.example.app")
            wrong = tool("get", build, "siteHots")
            self.assertNotEqual(wrong.returncode, 0)
            self.assertIn("no key 'siteHots'", wrong.stderr)
            refused = tool("write", "--out", build, "--site-origin", "http://vmrk.example",
                           "--version", "1.0.0", "--identifier", "org.example.app")
            self.assertNotEqual(refused.returncode, 0)
            # A refused origin leaves the folder's description as it was.
            self.assertEqual(tool("get", build, "siteOrigin").stdout, "https://vmrk.example\n")


if __name__ == "__main__":
    unittest.main()
