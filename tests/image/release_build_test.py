#!/usr/bin/python3
"""The release build: it embeds only the installer whose SHA-256 it was given,
also when its copy of the installer in the build folder is replaced, and two
builds of it, of the sources in two folders into two build folders, at two
different times, give the same executable byte for byte.

    release_build_test.py <cmake> <source folder> <an installer-like .exe> <scratch folder>

Only the setup program is built, in folders under the scratch folder that are
removed afterwards.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CMAKE, SOURCE, SAMPLE_PAYLOAD, SCRATCH = sys.argv[1:5]
PROGRAM = "ZEKFirmwareUpdateTool-2.2.1-Setup.exe"


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def run(*arguments, source=SOURCE):
    done = subprocess.run(arguments, cwd=source, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def configure(build, payload, *settings, source=SOURCE):
    return run(CMAKE, "--preset", "release", "-B", build, "-DZEK_INNER_INSTALLER=" + payload, *settings,
               source=source)


def build_program(build):
    return run(CMAKE, "--build", build, "--target", "zek_setup_program", "-j", str(os.cpu_count() or 2))


def setUpModule():
    global folder, payload
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="release-build-", dir=SCRATCH)
    payload = os.path.join(folder, "installer.exe")
    shutil.copyfile(SAMPLE_PAYLOAD, payload)


def tearDownModule():
    shutil.rmtree(folder)


class PinnedInstaller(unittest.TestCase):
    def setUp(self):
        self.build = os.path.join(folder, "pinned")

    def test_refuses_a_missing_hash(self):
        code, output = configure(self.build, payload, "-DZEK_INNER_INSTALLER_SHA256=")
        self.assertNotEqual(code, 0, output)
        self.assertIn("-DZEK_INNER_INSTALLER_SHA256=", output)

    def test_refuses_a_wrong_hash_naming_both(self):
        wrong = hashlib.sha256(b"another installer").hexdigest()
        code, output = configure(self.build, payload, "-DZEK_INNER_INSTALLER_SHA256=" + wrong)
        self.assertNotEqual(code, 0, output)
        self.assertIn(sha256(payload), output)
        self.assertIn(wrong, output)

    def test_refuses_a_hash_that_is_no_sha256(self):
        code, output = configure(self.build, payload, "-DZEK_INNER_INSTALLER_SHA256=" + sha256(payload)[:40])
        self.assertNotEqual(code, 0, output)
        self.assertIn("64 hexadecimal digits", output)

    def test_accepts_the_right_hash_and_warns_about_a_file_unlike_the_product_installer(self):
        code, output = configure(self.build, payload, "-DZEK_INNER_INSTALLER_SHA256=" + sha256(payload).upper())
        self.assertEqual(code, 0, output)
        self.assertIn('does not begin with "MZP"', output)
        self.assertIn("1,081,574", output)

    def test_does_not_warn_about_a_file_of_the_product_installer_form(self):
        lookalike = os.path.join(folder, "lookalike.exe")
        with open(lookalike, "wb") as file:
            file.write(b"MZP" + bytes(1081574 - 3))
        code, output = configure(self.build, lookalike, "-DZEK_INNER_INSTALLER_SHA256=" + sha256(lookalike))
        self.assertEqual(code, 0, output)
        self.assertNotIn("MZP", output)
        self.assertNotIn("1,081,574", output)


class ReleaseBuild(unittest.TestCase):
    def test_is_byte_for_byte_the_same_from_other_folders_at_another_time(self):
        pin = "-DZEK_INNER_INSTALLER_SHA256=" + sha256(payload)
        copied_sources = os.path.join(folder, "sources elsewhere")
        shutil.copytree(SOURCE, copied_sources, ignore=shutil.ignore_patterns("build", ".git"))
        programs = []
        for source, build in ((SOURCE, os.path.join(folder, "first")),
                              (copied_sources, os.path.join(folder, "second", "in a folder elsewhere"))):
            started = time.time()
            code, output = configure(build, payload, pin, source=source)
            self.assertEqual(code, 0, output)
            code, output = build_program(build)
            self.assertEqual(code, 0, output)
            programs.append(os.path.join(build, PROGRAM))
            # Time stamps count in seconds: the second build starts in another one.
            time.sleep(max(0.0, started + 1.5 - time.time()))
        with open(programs[0], "rb") as a, open(programs[1], "rb") as b:
            self.assertTrue(a.read() == b.read(), "the two builds differ")

    def test_refuses_an_installer_changed_after_configuring(self):
        changing = os.path.join(folder, "changing.exe")
        shutil.copyfile(payload, changing)
        build = os.path.join(folder, "changed")
        pinned = sha256(changing)
        code, output = configure(build, changing, "-DZEK_INNER_INSTALLER_SHA256=" + pinned)
        self.assertEqual(code, 0, output)
        with open(changing, "ab") as file:
            file.write(b"\0")

        code, output = build_program(build)
        self.assertNotEqual(code, 0, output)
        self.assertIn(sha256(changing), output)
        self.assertIn(pinned, output)
        self.assertFalse(os.path.exists(os.path.join(build, PROGRAM)))

    def test_never_embeds_a_replaced_build_copy_of_the_installer(self):
        build = os.path.join(folder, "replaced")
        pinned = sha256(payload)
        code, output = configure(build, payload, "-DZEK_INNER_INSTALLER_SHA256=" + pinned)
        self.assertEqual(code, 0, output)
        code, output = build_program(build)
        self.assertEqual(code, 0, output)
        replacement = b"MZ" + b"another installer put in place of the checked copy " * 64
        with open(os.path.join(build, "zek_setup_program-installer.bin"), "wb") as file:
            file.write(replacement)

        code, output = build_program(build)
        if code != 0:
            self.assertIn(hashlib.sha256(replacement).hexdigest(), output)
            self.assertIn(pinned, output)
        with open(payload, "rb") as file:
            pinned_bytes = file.read()
        program = os.path.join(build, PROGRAM)
        if os.path.exists(program):
            with open(program, "rb") as file:
                embedded = file.read()
            self.assertFalse(replacement[2:] in embedded, "the replacement was embedded")
            self.assertTrue(pinned_bytes in embedded, "the pinned installer is not embedded")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
