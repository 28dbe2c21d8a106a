"""What docs/developing.md tells a maintainer to type, and the sources its
Layout names, checked against the build and the source tree: each ctest
selection in its commands selects a test program, one anchored on both ends
exactly one, a GoogleTest filter for one case names a case that exists, the
test programs it says a selection runs are the ones it runs, the fixtures'
steps it shows for a run by hand are theirs, every file and folder the
Layout names is there, and every folder of the source tree, as deep as the
Layout goes, is named in it.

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

    def test_the_fixture_steps_by_hand_are_the_fixtures_own(self):
        listing = subprocess.run([CTEST, "--test-dir", BUILD, "-N", "--show-only=json-v1"], check=True,
                                 capture_output=True, text=True).stdout
        fixture_steps = [[os.path.basename(test["command"][0]) if test["command"][0].endswith("/sh")
                          else test["command"][0]] + test["command"][1:]
                         for test in json.loads(listing)["tests"]
                         if {p["name"] for p in test.get("properties", [])} & {"FIXTURES_SETUP", "FIXTURES_CLEANUP"}]
        steps = [re.sub(r"^cd - && ", "", command).split() for command in commands(doc_text())
                 if re.search(r"\b(tmpfs\.sh (mount|unmount)|wine\.sh \S+ (start|stop))\b", command)]
        self.assertTrue(steps, "the page shows no fixture step by hand")
        for step in steps:
            # The page's build/test is the build folder under test.
            absolute = [BUILD + word[len("build/test"):] if re.match(r"build/test(/|$)", word)
                        else os.path.join(SOURCE, word) if "/" in word and not word.startswith("/") else word
                        for word in step]
            self.assertTrue(absolute in fixture_steps, f"{' '.join(step)} is no fixture's step")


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


def named_folders():
    """The folders of the source tree that the Layout names: an entry's own,
    each folder it names, and the folder of each file it names."""
    folders = set()
    for root, names in layout_entries():
        # A bare name is within the entry's path; one with a slash inside
        # may also be a path of the source folder.
        paths = [root] + [os.path.join(root, name) for name in names] + \
            [name for name in names if "/" in name.rstrip("/")]
        for name in names:
            for folder, subfolders, files in os.walk(os.path.join(SOURCE, root)):
                if name.rstrip("/") in subfolders:
                    paths.append(os.path.relpath(os.path.join(folder, name), SOURCE))
        for path in paths:
            full = os.path.normpath(os.path.join(SOURCE, path))
            if os.path.isfile(full):
                full = os.path.dirname(full)
            if os.path.isdir(full) and full != SOURCE:
                folders.add(os.path.relpath(full, SOURCE))
    return folders


def source_folders():
    """Every folder that holds a file of the source tree (git's files when
    it is a checkout), with the folders above it."""
    listing = subprocess.run(["git", "-C", SOURCE, "ls-files"], capture_output=True, text=True)
    if listing.returncode == 0:
        files = listing.stdout.splitlines()
    else:
        files = [os.path.relpath(os.path.join(folder, file), SOURCE)
                 for folder, subfolders, names in os.walk(SOURCE)
                 if not os.path.relpath(folder, SOURCE).split(os.sep)[0] in {"build", ".git"}
                 for file in names]
    folders = set()
    for file in files:
        parts = file.split("/")[:-1]
        for depth in range(1, len(parts) + 1):
            folders.add("/".join(parts[:depth]))
    return folders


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

    def test_every_folder_is_named_as_deep_as_it_goes(self):
        named = named_folders()
        depth = max(folder.count("/") + 1 for folder in named)
        missing = sorted(folder for folder in source_folders()
                         if folder.count("/") < depth and folder not in named)
        self.assertEqual(missing, [], f"folders to a depth of {depth} that the Layout does not name")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
