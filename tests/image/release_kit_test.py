#!/usr/bin/python3
"""The release kit beside a release build: the notices name the components
whose code the link map shows in the image, and no others, with their
licence texts and the further notices of libstdc++'s headers; the bill of
materials passes the CycloneDX 1.5 schema and its strict validator, gives
the hashes of the files and the elements that scanners ask for, and two
builds give the same bytes; sha256sum -c passes on SHA256SUMS, and fails for
a changed program, which the next build makes again; a build killed while it
writes the kit leaves the old set or none; a build around the stand-in has
no kit.

    release_kit_test.py <cmake> <source folder> <an installer-like .exe> <scratch folder> <schema folder>
                        <node_modules folder with the strict validator> <stand-in build folder, or ->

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

CMAKE, SOURCE, SAMPLE_PAYLOAD, SCRATCH, SCHEMAS, NODE_MODULES, STANDIN_BUILD = sys.argv[1:8]
STRICT_VALIDATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strictvalidate.js")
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

    def test_give_the_licence_texts_that_their_files_name(self):
        """Each licence that a Files paragraph names only by its name has
        its text in the same section, in a paragraph of its own."""
        with open(os.path.join(build, NOTICES), encoding="utf-8") as file:
            sections = notice_sections(file.read())
        for heading in ("winpthreads", "MinGW-w64 runtime", "MinGW-w64 libuuid"):
            with self.subTest(component=heading):
                body = sections[heading][1]
                paragraphs = [paragraph for paragraph in re.split(r"\n[ \t]*\n", body) if "    " in paragraph]
                named = set()
                texts = {}
                for paragraph in paragraphs:
                    match = re.search(r"^    License: (.+)$((?:\n     .*)*)", paragraph, re.M)
                    if not match:
                        continue
                    if "    Files:" in paragraph and not match.group(2):
                        named.update(re.split(r"\s+(?:and|or)\s+", match.group(1).strip()))
                    if match.group(2).strip():
                        texts[match.group(1).strip()] = " ".join(match.group(2).split())
                self.assertTrue(named)
                self.assertEqual(sorted(name for name in named if name not in texts and name != "public-domain"), [])
        words = " ".join(sections["winpthreads"][1].split())
        self.assertIn("Permission is hereby granted, free of charge, to any person obtaining", words)  # expat (MIT)
        self.assertIn("Neither the name of", words)  # BSD-3-clause
        self.assertIn("Redistribution and use in source and binary forms", words)

    def test_give_the_further_notices_of_libstdcxx_headers(self):
        with open(os.path.join(build, NOTICES), encoding="utf-8") as file:
            body = " ".join(notice_sections(file.read())["libstdc++"][1].split())
        for maker, year in (("Hewlett-Packard Company", "1994"), ("Silicon Graphics Computer Systems, Inc.", "1996")):
            self.assertIn("Copyright (c) %s %s Permission to use, copy, modify, distribute and sell this software"
                          % (year, maker), body)
        self.assertEqual(body.count("permission notice appear in supporting documentation"), 2)

    def test_a_linked_file_that_no_component_describes_fails_the_kit(self):
        link_map = os.path.join(folder, "unknown.map")
        with open(link_map, "w", encoding="utf-8") as file:
            file.write("Archive member included to satisfy reference by file (symbol)\n\n"
                       "/usr/lib/gcc/i686-w64-mingw32/12-posix/libquadmath.a(sqrtq.o)\n"
                       "                              libzek_setup.a(text.cpp.obj) (sqrtq)\n\n"
                       "Discarded input sections\n")
        with self.assertRaises(releasekit.Refused) as refused:
            releasekit.linked_components(link_map, "/usr/bin/i686-w64-mingw32-g++-posix")
        self.assertIn("libquadmath.a is linked into the program (sqrtq.o), but no component of the notices "
                      "describes it", str(refused.exception))


class BillOfMaterials(unittest.TestCase):
    def strictly_valid(self, path):
        code, output = run("node", STRICT_VALIDATOR, NODE_MODULES, path)
        self.assertEqual((code, output.strip()), (0, "valid"))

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
        self.strictly_valid(os.path.join(build, BOM))
        self.assertEqual((bom["bomFormat"], bom["specVersion"]), ("CycloneDX", "1.5"))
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
        tools = bom["metadata"]["tools"]["components"]
        self.assertEqual([tool["name"] for tool in tools],
                         ["releasekit.py", "i686-w64-mingw32-g++-posix", "i686-w64-mingw32-ld"])
        self.assertEqual(tools[0]["hashes"], [{"alg": "SHA-256",
                                               "content": sha256(os.path.join(SOURCE, "cmake", "releasekit.py"))}])
        commit = subprocess.run(("git", "-C", SOURCE, "log", "-1", "--format=%H %ct"), stdout=subprocess.PIPE,
                                text=True)
        if commit.returncode == 0:
            head, seconds = commit.stdout.split()
            self.assertEqual(main["properties"][0], {"name": "zek:source:commit", "value": head})
            # Without SOURCE_DATE_EPOCH, the commit's time.
            self.assertEqual(bom["metadata"]["timestamp"],
                             time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(seconds))))

    def test_gives_the_elements_that_scanners_ask_for(self):
        """A serial number made from the program, the author, supplier and
        maker, a supplier and an identifier for every component, a
        dependency entry for each, SPDX licences only, and a complete
        assembly."""
        bom = self.validate(os.path.join(build, BOM))
        serial = bom["serialNumber"]
        self.assertRegex(serial, r"^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
        self.assertEqual(serial, releasekit.serial_number(sha256(os.path.join(build, PROGRAM))))
        self.assertNotEqual(serial, releasekit.serial_number(pinned))
        metadata = bom["metadata"]
        self.assertEqual(metadata["authors"], [{"name": "The release build of ZEK"}])
        self.assertEqual((metadata["supplier"], metadata["manufacture"]), ({"name": "ZEK"}, {"name": "ZEK"}))
        main, (installer, *libraries) = metadata["component"], bom["components"]
        for component in [main, installer]:
            self.assertEqual(component["supplier"], {"name": "ZEK"})
            self.assertEqual(component["licenses"], [{"expression": "LicenseRef-ZEK-Licence-Terms"}])
        self.assertEqual(main["purl"], "pkg:generic/zek/zek-firmware-update-tool-setup@2.2.1")
        self.assertEqual(installer["purl"], "pkg:generic/zek/zek-firmware-update-tool@2.2.0?checksum=sha256:" + pinned)
        for library in libraries:
            with self.subTest(component=library["name"]):
                package = re.match(r"pkg:deb/debian/([^@]+)@", library["purl"]).group(1).replace("%2B", "+")
                maintainer = subprocess.run(("dpkg-query", "-W", "-f=${Maintainer}", package),
                                            stdout=subprocess.PIPE, text=True).stdout
                self.assertEqual("%s <%s>" % (library["supplier"]["name"], library["supplier"]["contact"][0]["email"]),
                                 maintainer)
        for component in [main] + bom["components"] + metadata["tools"]["components"]:
            self.assertIn("supplier", component, component["name"])
            for licence in component.get("licenses", []):
                self.assertEqual(list(licence), ["expression"], component["name"])

        references = [component["bom-ref"] for component in [main] + bom["components"]]
        entries = {entry["ref"]: entry["dependsOn"] for entry in bom["dependencies"]}
        self.assertEqual(sorted(entries), sorted(references))
        self.assertTrue(all(set(depends) <= set(references) for depends in entries.values()))
        self.assertEqual(entries["installer"], [])
        self.assertEqual(entries["component:MinGW-w64 libuuid"], [])
        self.assertIn("installer", entries["setup-program"])
        # libstdc++'s exceptions unwind with libgcc's unwinder.
        self.assertIn("component:libgcc", entries["component:libstdc++"])
        self.assertEqual(bom["compositions"], [{"aggregate": "complete", "assemblies": ["setup-program"]}])

    def test_marks_a_build_from_changed_sources(self):
        """The flag comes from the source folder's git status: a checkout
        with a changed file gives it, a clean one does not."""
        sources = tempfile.mkdtemp(prefix="sources-", dir=folder)
        for arguments in (("init", "-q"), ("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q",
                                            "--allow-empty", "-m", "sources")):
            subprocess.run(("git", "-C", sources) + arguments, check=True)
        with open(os.path.join(sources, "main.cpp"), "w", encoding="ascii") as file:
            file.write("int main() {}\n")
        subprocess.run(("git", "-C", sources, "add", "main.cpp"), check=True)
        subprocess.run(("git", "-C", sources, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "m"),
                       check=True)
        product = releasekit.Product("Setup", "2.2.1", "Installer", "2.2.0", "ZEK")

        def flags():
            text = releasekit.bill_of_materials(product, PROGRAM, "ab" * 32, "cd" * 32, [], {}, [],
                                                releasekit.source_commit(sources))
            return [prop for prop in json.loads(text)["metadata"]["component"]["properties"]
                    if prop["name"] == "zek:source:uncommitted-changes"]

        self.assertEqual(flags(), [])
        with open(os.path.join(sources, "main.cpp"), "a", encoding="ascii") as file:
            file.write("// changed\n")
        self.assertEqual(flags(), [{"name": "zek:source:uncommitted-changes", "value": "true"}])

    def test_two_builds_give_the_same_bytes_and_only_a_given_time_stamp(self):
        release_build(second)
        self.assertEqual(kit_bytes(second), kit_bytes(build))

        os.remove(os.path.join(second, BOM))
        code, output = run(*build_command(second), env=dict(os.environ, SOURCE_DATE_EPOCH="1767225600"))
        self.assertEqual(code, 0, output)
        bom = self.validate(os.path.join(second, BOM))
        self.assertEqual(bom["metadata"]["timestamp"], "2026-01-01T00:00:00Z")
        self.assertEqual(check_sums(second)[0], 0)


class StandIn(unittest.TestCase):
    @unittest.skipIf(STANDIN_BUILD == "-", "the test build embeds a given installer")
    def test_a_build_around_the_stand_in_has_no_kit(self):
        self.assertTrue(os.path.exists(os.path.join(STANDIN_BUILD, PROGRAM)))
        self.assertEqual([name for name in KIT[1:] if os.path.exists(os.path.join(STANDIN_BUILD, name))], [])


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
