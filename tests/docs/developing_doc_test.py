"""What docs/developing.md tells a maintainer to type, and the sources its
Layout names, checked against the build and the source tree: each ctest
selection in its commands selects a test program, one anchored on both ends
exactly one, a GoogleTest filter for one case names a case that exists, the
test programs it says a selection runs are the ones it runs, and every file
and folder the Layout names is there.

    developing_doc_test.py <ctest> <source folder> <build folder>
"""
import glob
import json
import os
import re
import subprocess
import sys
import unittest

CTEST, SOURCE, BUILD = sys.argv[1:4]
DOC = os.path.join(SOURCE, "docs", "developing.md")


def doc_text():
    with open(DOC, encoding="utf-8") as doc:
        return doc.read()


def section(text, heading):
    start = text.index("\n## " + heading + "\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def commands(text):
    """The lines of the code blocks, continuation lines joined, and the
    commands in the text that run ctest."""
    lines, previous, in_block = [], "", False
    for line in text.splitlines():
        in_block = line.startswith("    ") and (in_block or previous == "")
        if in_block:
            lines.append(line[4:])
        previous = line
    joined = "\n".join(lines).replace("\\\n", " ")
    inline = re.findall(r"`((?:[A-Z_]+=\S+ )*ctest [^`\n]*)`", text)
    return joined.splitlines() + inline


def selected_programs(regex):
    """The tests `ctest -R regex` runs, without the fixtures' steps."""
    listing = subprocess.run([CTEST, "--test-dir", BUILD, "-N", "-R", regex, "-FA", ".*",
                              "--show-only=json-v1"], check=True, capture_output=True, text=True).stdout
    names = []
    for test in json.loads(listing)["tests"]:
        properties = {p["name"] for p in test.get("properties", [])}
        if not properties & {"FIXTURES_SETUP", "FIXTURES_CLEANUP"}:
            names.append(test["name"])
    return names


def test_cases():
    """Every Suite.Case that the GoogleTest sources define."""
    cases = set()
    for path in glob.glob(os.path.join(SOURCE, "tests", "**", "*.cpp"), recursive=True):
        with open(path, encoding="utf-8") as source:
            for suite, case in re.findall(r"\bTEST(?:_F)?\(\s*(\w+),\s*(\w+)\)", source.read()):
                cases.add(suite + "." + case)
    return cases


class Commands(unittest.TestCase):
    def test_each_selection_selects_what_it_says(self):
        regexes = []
        for command in commands(doc_text()):
            if "ctest" in command:
                regexes += re.findall(r"-R\s+(?:'([^']*)'|(\S+))", command)
        self.assertTrue(regexes, "the page shows no ctest -R command")
        for quoted, bare in regexes:
            regex = quoted or bare
            if regex.startswith("<"):
                continue  # a placeholder such as <name>
            programs = selected_programs(regex)
            if regex.startswith("^") and regex.endswith("$"):
                self.assertEqual(len(programs), 1, f"-R '{regex}' selects {programs}")
            else:
                self.assertTrue(programs, f"-R {regex} selects no test program")

    def test_each_filter_of_one_case_names_a_case(self):
        filters = []
        for command in commands(doc_text()):
            filters += re.findall(r"GTEST_FILTER='([^']*)'", command)
        self.assertTrue(filters, "the page shows no GTEST_FILTER")
        cases = test_cases()
        for pattern in filters:
            if "*" not in pattern and "?" not in pattern:
                self.assertTrue(pattern in cases, f"GTEST_FILTER='{pattern}' names no test case")

    def test_the_programs_a_selection_runs_are_the_ones_named(self):
        text = re.sub(r"\s+", " ", doc_text())
        said = re.findall(r"`-R ([^`']+)` runs the \w+ test programs (.*?) \(", text)
        self.assertTrue(said, "the page names no programs that a selection runs")
        for regex, names in said:
            self.assertEqual(sorted(re.findall(r"`([^`]+)`", names)), sorted(selected_programs(regex)))
        for regex in re.findall(r"`-R '([^']+)'` the one", text):
            self.assertEqual(len(selected_programs(regex)), 1, regex)


def layout_entries():
    """(root, names) for each entry of the Layout: the path the entry is
    about, and the files and folders it names within it."""
    layout = section(doc_text(), "Layout")
    entries = re.split(r"\n- ", layout)[1:]
    for entry in entries:
        root = re.match(r"`([^`]+)`", entry).group(1)
        names = []
        for name in re.findall(r"`([^`]+)`", entry)[1:]:
            if re.fullmatch(r"[\w./-]+/|[\w./-]+\.(cpp|h|cmake|py|sh|json|iss|manifest)|[a-z]+", name) \
                    or name.startswith(".ci/"):
                names.append(name)
        yield root, names


def found(root, name):
    """Whether `name` is a file or folder in the source folder (a path), or
    under `root`: a path, a file or folder name, or a file name's stem."""
    if os.path.exists(os.path.join(SOURCE, name)) or os.path.exists(os.path.join(SOURCE, root, name)):
        return True
    for folder, subfolders, files in os.walk(os.path.join(SOURCE, root)):
        if name.rstrip("/") in subfolders or name in files:
            return True
        if any(os.path.splitext(file)[0] == name for file in files):
            return True
    return False


class Layout(unittest.TestCase):
    def test_every_path_it_names_exists(self):
        entries = list(layout_entries())
        self.assertGreater(len(entries), 10)
        for root, names in entries:
            self.assertTrue(os.path.exists(os.path.join(SOURCE, root)), root)
            if os.path.isfile(os.path.join(SOURCE, root)):
                continue  # a script's entry names its actions, not files
            for name in names:
                self.assertTrue(found(root, name), f"the Layout's {root} names {name}, which is not there")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
