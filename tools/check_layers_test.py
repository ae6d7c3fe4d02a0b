"""The include rules between the floors: a tree that keeps them passes and touches its stamp,
an include pointing up or across fails with the file, line and include named."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().parent / "check_layers.py"


def check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        stamp = root / "checked"
        run = subprocess.run([sys.executable, str(TOOL), str(root / "src"), str(stamp)],
                             capture_output=True, text=True)
        return run.returncode, run.stderr, stamp.exists()


GOOD = {
    "src/tray/tray_menu.cpp": '#include "tray/tray_host.hpp"\n#include "platform/tray.hpp"\n',
    "src/lib/host.cpp": '#include "tray/tray_menu.hpp"\n#include "build_config.hpp"\n',
    "src/platform/os/files.cpp": '#include "platform/os/files.hpp"\n#include "base/error.hpp"\n',
    "src/platform/gtk/app.cpp": '#include "update/semver.hpp"\n',
    "src/main.cpp": '#include "lib/startup.hpp"\n#include "platform/desktop_backend.hpp"\n',
}


class Layers(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(check(GOOD), (0, "", True))

    def test_an_include_up_or_across_fails_the_check(self):
        for name, include, message in [
            ("src/tray/live_count.cpp", "lib/config.hpp", "tray/ may not include lib/config.hpp"),
            ("src/tray/update_flow.cpp", "build_config.hpp", "tray/ may not include build_config"),
            ("src/platform/assembly.cpp", "lib/host.hpp", "platform/ may not include lib/host"),
            ("src/platform/fake/fake_tray.cpp", "platform/gtk/gobject_ref.hpp",
             "platform/fake/ may not include platform/gtk/"),
            ("src/lib/startup.cpp", "embedded_assets.hpp", "lib/ may not include embedded_assets"),
            ("src/main.cpp", "platform/win32/win32_backend.hpp",
             "program/ may not include platform/win32/"),
            ("src/command_line.cpp", "platform/gtk/dbus/bus_toggle.hpp",
             "program/ may not include platform/gtk/"),
            ("src/main.cpp", "platform/fake/fake_backend.hpp",
             "program/ may not include platform/fake/"),
        ]:
            with self.subTest(name):
                code, errors, stamped = check({**GOOD, name: f'// x\n#include "{include}"\n'})
                self.assertEqual(code, 1)
                self.assertIn(f"{name[4:]}:2: {message}", errors)
                self.assertFalse(stamped)


if __name__ == "__main__":
    unittest.main()
