"""The page scripts' command names against the program's list: known names pass, an unknown
one fails with its file and line."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().parent / "check_command_names.py"
HEADER = '''namespace quellora::app::command {
inline constexpr std::string_view kFocusShield = "focus_shield";
inline constexpr std::string_view kTakeOfflineQueue = "take_offline_queue";
}
'''


def check(script):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "names.hpp").write_text(HEADER)
        (root / "page.js").write_text(script)
        run = subprocess.run([sys.executable, str(TOOL), str(root / "names.hpp"),
                              str(root / "page.js")], capture_output=True, text=True)
        return run.returncode, run.stderr.replace(str(root) + "/", "")


class CommandNames(unittest.TestCase):
    def test_known_names_pass_in_either_quote(self):
        self.assertEqual(check("invoke('focus_shield', {on: true});\n"
                               'core.invoke("take_offline_queue");\n'), (0, ""))

    def test_an_unknown_or_misspelt_name_fails_with_its_line(self):
        code, errors = check("// x\ninvoke('focus_shield');\ninvoke( 'Focus_Shield', {});\n")
        self.assertEqual(code, 1)
        self.assertIn("page.js:3: no host command is named 'Focus_Shield'", errors)


if __name__ == "__main__":
    unittest.main()
