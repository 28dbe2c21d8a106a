"""Prints the Wine prefixes of a build folder that a failed test of its last
ctest run used, one a line: those named on the command line of a test that
Testing/Temporary/LastTestsFailed.log lists (a fixture's start or stop
included). Prints nothing when that run failed nothing.

    failedprefixes.py <ctest> <build folder> <prefix>...
"""
import json
import os
import subprocess
import sys


def failed_tests(build):
    log = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
    if not os.path.exists(log):
        return set()
    with open(log, encoding="utf-8") as lines:
        return {line.strip().split(":", 1)[1] for line in lines if ":" in line}


def main():
    ctest, build, prefixes = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = failed_tests(build)
    if not failed:
        return
    listing = subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    used = set()
    for test in json.loads(listing)["tests"]:
        if test["name"] in failed:
            used |= set(test.get("command", [])) & set(prefixes)
    for prefix in prefixes:
        if prefix in used:
            print(prefix)


if __name__ == "__main__":
    main()
