#!/usr/bin/python3
"""The release kit beside a release build: the notices name the components
whose code the link map shows in the image, and no others; the bill of
materials validates against the CycloneDX 1.5 schema, gives the hashes of
the files, and two builds give the same bytes; sha256sum -c passes on
SHA256SUMS, and fails for a changed program, which the next build makes
again; a build killed while it writes the kit leaves the old set or none.

    release_kit_test.py <cmake> <source folder> <an installer-like .exe> <scratch folder> <schema folder>

The builds are made in folders under the scratch folder, removed afterwards.
"""
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

import jsonschema

CMAKE, SOURCE, SAMPLE_PAYLOAD, SCRATCH, SCHEMAS = sys.argv[1:6]
sys.path.insert(0, os.path.join(SOURCE, "cmake"))
import releasekit  # noqa: E402

PROGRAM = "ZEKFirmwareUpdateTool-2.2.1-Setup.exe"
BOM = "ZEKFirmwareUpdateTool-2.2.1-Setup.cdx.json"
NOTICES = "THIRD-PARTY-NOTICES.txt"
KIT = (PROGRAM, NOTICES, BOM, "SHA256SUMS")


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def run(*arguments, **options):
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
    return done.returncode, done.stdout


def build_command(build):
    return (CMAKE, "--build", build, "--target", "zek_setup_program", "-j", str(os.cpu_count() or 2))


def release_build(build, **environment):
    code, output = run(CMAKE, "--preset", "release", "-B", build, "-DZEK_INNER_INSTALLER=" + payload,
                       "-DZEK_INNER_INSTALLER_SHA256=" + pinned, cwd=SOURCE)
    assert code == 0, output
    code, output = run(*build_command(build), env=dict(os.environ, **environment))
    assert code == 0, output


def kit_bytes(build):
    found = {}
    for name in KIT:
        with open(os.path.join(build, name), "rb") as file:
            found[name] = file.read()
    return found


def linked_from_map(link_map):
    """The absolute paths of the archives whose members the link pulled in,
    and of the objects it loaded, as the map lists them."""
    with open(link_map, encoding="utf-8") as file:
        text = file.read()
    members = text.split("Archive member included to satisfy reference by file (symbol)\n", 1)[1]
    members = re.split(r"\n(?:Allocating common symbols|Discarded input sections)", members, 1)[0]
    archives = set(re.findall(r"^(/[^\s(]+\.a)\(", members, re.M))
    objects = set(re.findall(r"^LOAD (/\S+\.o)$", text, re.M))
    return {os.path.normpath(path) for path in archives | objects}


def notice_sections(text):
    """The notices' sections: heading, then the fields of each."""
    sections = {}
    for heading, body in re.findall(r"^\d+\. ([^\n]+)\n-+\n(.*?)(?=^\d+\. [^\n]+\n-+\n|\Z)", text, re.M | re.S):
        fields = {}
        for name, value in re.findall(r"^([A-Z][\w -]+): (.+)$", body.split("\n\n", 1)[0], re.M):
            fields.setdefault(name, []).append(value)
        sections[heading] = (fields, body)
    return sections


def check_sums(folder):
    return run("sha256sum", "-c", "SHA256SUMS", cwd=folder)


def setUpModule():
    global folder, payload, pinned, build, second
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="release-kit-", dir=SCRATCH)
    payload = os.path.join(folder, "installer.exe")
    shutil.copyfile(SAMPLE_PAYLOAD, payload)
    pinned = sha256(payload)
    build = os.path.join(folder, "release")
    second = os.path.join(folder, "second release")
    release_build(build)


def tearDownModule():
    shutil.rmtree(folder)


class Notices(unittest.TestCase):
    def test_name_the_components_that_the_link_map_shows_and_no_others(self):
        with open(os.path.join(build, NOTICES), encoding="utf-8") as file:
            sections = notice_sections(file.read())
        installer = sections.pop("ZEK Firmware Update Tool 2.2.0 installer")
        self.assertEqual(installer[0]["SHA-256"], [pinned])
        named = set()
        for heading, (fields, body) in sections.items():
            with self.subTest(component=heading):
                files = [re.sub(r" \(\d+ members?\)$", "", value) for value in fields["Linked from"]]
                named.update(files)
                package, version = fields["Debian package"][0].split(" ")
                for path in files:
                    owner = subprocess.run(("dpkg-query", "-S", path), stdout=subprocess.PIPE, text=True)
                    self.assertEqual(owner.stdout.split(":")[0], package)
                installed = subprocess.run(("dpkg-query", "-W", "-f=${Version}", package), stdout=subprocess.PIPE,
                                           text=True)
                self.assertEqual(installed.stdout, version)
                self.assertIn("Licence text, from /usr/share/doc/%s/copyright:" % package, body)
        self.assertEqual(named, linked_from_map(os.path.join(build, "zek_setup_program.map")))
        self.assertEqual(set(sections), {"libstdc++", "libgcc", "winpthreads", "MinGW-w64 runtime",
                                         "MinGW-w64 libuuid"})
        for heading in ("libstdc++", "libgcc"):
            self.assertIn("asks for no notice", " ".join(sections[heading][1].split()))
            self.assertIn("GCC RUNTIME LIBRARY EXCEPTION", sections[heading][1])
        self.assertIn("Lockless Inc.", sections["winpthreads"][1])
        self.assertIn("License: ZPL-2.1", sections["MinGW-w64 runtime"][1])


class BillOfMaterials(unittest.TestCase):
    def validate(self, path):
        with open(path, encoding="utf-8") as file:
            bom = json.load(file)
        schemas = {}
        for name in ("bom-1.5", "spdx", "jsf-0.82"):
            with open(os.path.join(SCHEMAS, name + ".SNAPSHOT.schema.json"), encoding="utf-8") as file:
                schema = json.load(file)
            schemas[schema["$id"]] = schemas["http://cyclonedx.org/schema/%s.SNAPSHOT.schema.json" % name] = schema
        main = schemas["http://cyclonedx.org/schema/bom-1.5.schema.json"]
        resolver = jsonschema.RefResolver.from_schema(main, store=schemas)
        validator = jsonschema.Draft7Validator(main, resolver=resolver,
                                               format_checker=jsonschema.draft7_format_checker)
        errors = ["%s: %s" % ("/".join(map(str, error.absolute_path)), error.message)
                  for error in validator.iter_errors(bom)]
        self.assertEqual(errors, [])
        return bom

    def test_validates_and_gives_the_files_hashes_the_components_and_the_tools(self):
        bom = self.validate(os.path.join(build, BOM))
        self.assertEqual((bom["bomFormat"], bom["specVersion"]), ("CycloneDX", "1.5"))
        self.assertNotIn("timestamp", bom["metadata"])
        main = bom["metadata"]["component"]
        self.assertEqual(main["version"], "2.2.1")
        self.assertEqual(main["hashes"], [{"alg": "SHA-256", "content": sha256(os.path.join(build, PROGRAM))}])
        installer, *libraries = bom["components"]
        self.assertEqual((installer["version"], installer["hashes"][0]["content"]), ("2.2.0", pinned))
        with open(os.path.join(build, NOTICES), encoding="utf-8") as file:
            sections = notice_sections(file.read())
        for library in libraries:
            fields = sections[library["name"]][0]
            package, version = fields["Debian package"][0].split(" ")
            self.assertEqual(library["version"], version)
            self.assertEqual(library["licenses"], [{"expression": fields["Licence"][0]}])
            self.assertEqual(library["purl"], "pkg:deb/debian/%s@%s" % (package.replace("+", "%2B"),
                                                                         version.replace("+", "%2B")))
        self.assertEqual([library["name"] for library in libraries], list(sections)[1:])
        tools = [tool["name"] for tool in bom["metadata"]["tools"]["components"]]
        self.assertEqual(tools, ["i686-w64-mingw32-g++-posix", "i686-w64-mingw32-ld"])
        commit = subprocess.run(("git", "-C", SOURCE, "rev-parse", "HEAD"), stdout=subprocess.PIPE, text=True)
        if commit.returncode == 0:
            self.assertEqual(main["properties"][0], {"name": "zek:source:commit", "value": commit.stdout.strip()})

    def test_two_builds_give_the_same_bytes_and_only_a_given_time_stamp(self):
        release_build(second)
        self.assertEqual(kit_bytes(second), kit_bytes(build))

        os.remove(os.path.join(second, BOM))
        code, output = run(*build_command(second), env=dict(os.environ, SOURCE_DATE_EPOCH="1767225600"))
        self.assertEqual(code, 0, output)
        bom = self.validate(os.path.join(second, BOM))
        self.assertEqual(bom["metadata"]["timestamp"], "2026-01-01T00:00:00Z")
        self.assertEqual(check_sums(second)[0], 0)


class Checksums(unittest.TestCase):
    def test_sha256sum_passes_and_fails_for_a_changed_program_which_the_next_build_makes_again(self):
        code, output = check_sums(build)
        self.assertEqual(code, 0, output)
        self.assertEqual(sorted(output.splitlines()), sorted(name + ": OK" for name in KIT[:3]))

        before = kit_bytes(build)
        program = os.path.join(build, PROGRAM)
        with open(program, "r+b") as file:
            file.seek(0x4e)
            file.write(b"X")
        code, output = check_sums(build)
        self.assertNotEqual(code, 0, output)
        self.assertIn(PROGRAM + ": FAILED", output)

        code, output = run(*build_command(build))
        self.assertEqual(code, 0, output)
        self.assertEqual(kit_bytes(build), before)


class Interrupted(unittest.TestCase):
    def test_a_kill_at_any_step_of_replacing_the_set_leaves_the_old_set_or_none(self):
        """The kit's replacement stopped after each of its steps, as a kill
        would stop it."""
        old = {name: ("old " + name).encode() for name in KIT[:3]}
        new = {name: ("new " + name).encode() for name in KIT[:3]}

        class Killed(BaseException):
            pass

        steps = 0
        while True:
            kit_folder = tempfile.mkdtemp(prefix="kit-", dir=folder)
            kit = releasekit.Kit(os.path.join(kit_folder, PROGRAM))
            for texts, suffix in ((old, ""), (new, ".partial")):
                for name, data in texts.items():
                    with open(os.path.join(kit_folder, name + suffix), "wb") as file:
                        file.write(data)
                with open(os.path.join(kit_folder, "SHA256SUMS" + suffix), "w", encoding="ascii") as file:
                    file.write(releasekit.sums((name, hashlib.sha256(data).hexdigest())
                                               for name, data in texts.items()))
            done = 0

            def step(real):
                def stepped(*arguments):
                    nonlocal done
                    if done == steps:
                        raise Killed()
                    done += 1
                    return real(*arguments)
                return stepped

            with mock.patch("os.replace", step(os.replace)), mock.patch("os.remove", step(os.remove)):
                try:
                    kit.replace(os.path.join(kit_folder, PROGRAM + ".partial"), os.remove)
                    finished = True
                except Killed:
                    finished = False
            with self.subTest(stopped_after_steps=steps):
                if os.path.exists(os.path.join(kit_folder, "SHA256SUMS")):
                    code, output = check_sums(kit_folder)
                    self.assertEqual(code, 0, output)
                    with open(os.path.join(kit_folder, PROGRAM), "rb") as file:
                        self.assertIn(file.read(), (old[PROGRAM], new[PROGRAM]))
            shutil.rmtree(kit_folder)
            if finished:
                break
            steps += 1
        self.assertEqual(steps, 5)

    def test_a_build_killed_while_it_writes_the_kit_leaves_no_mixed_set_and_is_made_again(self):
        before = kit_bytes(build)
        # Each kill point: a file whose appearance (or, with "-", whose
        # disappearance) the build is killed at.
        linked = os.path.join(build, PROGRAM[:-len(".exe")] + "-linked.exe")
        for point in ("THIRD-PARTY-NOTICES.txt.partial", "SHA256SUMS.partial", "-SHA256SUMS"):
            with self.subTest(killed_at=point):
                # A newer linked program: the build makes the program and
                # its kit again, the old set still in place.
                os.utime(linked)
                watched = os.path.join(build, point.lstrip("-"))
                started = subprocess.Popen(build_command(build), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
                deadline = time.monotonic() + 120
                while (os.path.exists(watched) == point.startswith("-")) and started.poll() is None \
                        and time.monotonic() < deadline:
                    pass
                os.killpg(started.pid, signal.SIGKILL)
                started.wait()
                if os.path.exists(os.path.join(build, "SHA256SUMS")):
                    code, output = check_sums(build)
                    self.assertEqual(code, 0, output)
                code, output = run(*build_command(build))
                self.assertEqual(code, 0, output)
                self.assertEqual(kit_bytes(build), before)
                self.assertEqual([name for name in os.listdir(build) if name.endswith(".partial")], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
