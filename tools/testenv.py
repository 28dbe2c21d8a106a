"""Prints the environment that ctest gives a test, as shell lines to eval
before running its program by hand: one `export NAME=value` a line, quoted
for the shell.

    testenv.py <build folder> <test name>
"""
import json
import shlex
import subprocess
import sys


def main():
    build, name = sys.argv[1], sys.argv[2]
    listing = subprocess.run(["ctest", "--test-dir", build, "-N", "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = [test for test in json.loads(listing)["tests"] if test["name"] == name]
    if not tests:
        sys.exit(f"testenv: {build} has no test named {name}")
    for prop in tests[0].get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for variable in prop["value"]:
                key, _, value = variable.partition("=")
                print(f"export {key}={shlex.quote(value)}")


if __name__ == "__main__":
    main()
