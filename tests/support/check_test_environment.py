#!/usr/bin/env python3
"""Fails when a test of the build does not get the tests' environment.

Every test runs with PQ_TEST_ENVIRONMENT (the system's python3 first on the
PATH; in a sanitizer build the leak check's suppressions), and so does every
program it starts. A test registered without it would, in a sanitizer build,
report the system libraries' leaks as its own. The check reads what ctest
itself would run: the discovered GoogleTest cases among them.

usage: check_test_environment.py BUILD_DIR ENTRY...
  ENTRY: "NAME=..." as it stands in the ENVIRONMENT or ENVIRONMENT_MODIFICATION
  property (e.g. "PATH=path_list_prepend:/usr/bin").
"""
import json
import subprocess
import sys


def environment_entries(test):
    entries = []
    for prop in test.get("properties", []):
        if prop["name"] in ("ENVIRONMENT", "ENVIRONMENT_MODIFICATION"):
            value = prop["value"]
            entries.extend(value if isinstance(value, list) else [value])
    return entries


def main():
    build, wanted = sys.argv[1], sys.argv[2:]
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(shown.stdout)["tests"]
    faults = []
    for test in tests:
        entries = environment_entries(test)
        missing = [entry for entry in wanted if entry not in entries]
        if missing:
            faults.append(f"{test['name']}: without {', '.join(missing)}")
    for fault in faults:
        print(fault)
    print(f"{len(tests)} tests, {len(faults)} without the tests' environment")
    return 1 if faults or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
