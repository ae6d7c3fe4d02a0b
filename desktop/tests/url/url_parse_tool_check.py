"""Feeds every case of urltestdata.json to the url-parse tool as JSON lines and compares the
JSON lines it writes back with the expected members (or failure).
Usage: url_parse_tool_check.py [RUNNER...] TOOL DATA (RUNNER: e.g. wine, for a Windows build)."""

import json
import subprocess
import sys

GETTERS = ["href", "origin", "protocol", "username", "password", "host", "hostname", "port",
           "pathname", "search", "hash"]


def main(command, data_path):
    with open(data_path, encoding="utf-8") as f:
        cases = [entry for entry in json.load(f) if isinstance(entry, dict)]
    requests = "".join(json.dumps({"input": c["input"], "base": c.get("base")}) + "\n"
                       for c in cases)
    # A line that is not JSON must get a failure line too, not end the tool.
    requests += "not json\n"
    run = subprocess.run(command, input=requests.encode("utf-8"), capture_output=True,
                         timeout=120)
    lines = run.stdout.decode("utf-8").splitlines()
    failed = 0
    if run.returncode != 0 or len(lines) != len(cases) + 1:
        print(f"tool exited {run.returncode} with {len(lines)} lines for {len(cases) + 1} inputs")
        failed += 1
    for case, line in zip(cases, lines):
        got = json.loads(line)
        if case.get("failure"):
            wrong = [] if got == {"failure": True} else ["failure"]
        else:
            wrong = [k for k in GETTERS if k in case and got.get(k) != case[k]]
        if wrong:
            failed += 1
            print(f"input {case['input']!r} base {case.get('base')!r}: {wrong} -> {got}")
    if len(lines) == len(cases) + 1 and not json.loads(lines[-1]).get("failure"):
        failed += 1
        print("a line that is not JSON did not give a failure")
    print(f"{len(cases) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:-1], sys.argv[-1]))
