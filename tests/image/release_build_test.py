#!/usr/bin/python3
"""The release build: it embeds only the installer whose SHA-256 it was given,
also when its copy of the installer or the object file made from it is
replaced in the build folder or swapped while it is assembled, it reads the
installer back out of the finished program, which is on the disk before it
gets its name, and two builds of it, of the sources in two folders into two
build folders, at two different times, give the same executable byte for
byte.

    release_build_test.py <cmake> <source folder> <an installer-like .exe> <scratch folder> <assembler>

Only the setup program is built, in folders under the scratch folder that are
removed afterwards.
"""
import contextlib
import hashlib
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

CMAKE, SOURCE, SAMPLE_PAYLOAD, SCRATCH, ASSEMBLER = sys.argv[1:6]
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
    """One release build, which each test changes and puts back."""

    @classmethod
    def setUpClass(cls):
        cls.build = os.path.join(folder, "release")
        cls.payload = os.path.join(folder, "release-installer.exe")
        shutil.copyfile(payload, cls.payload)
        with open(cls.payload, "rb") as file:
            cls.payload_bytes = file.read()
        cls.pinned = sha256(cls.payload)
        cls.started = time.time()
        code, output = configure(cls.build, cls.payload, "-DZEK_INNER_INSTALLER_SHA256=" + cls.pinned)
        assert code == 0, output
        code, cls.output = build_program(cls.build)
        assert code == 0, cls.output
        with open(os.path.join(cls.build, PROGRAM), "rb") as file:
            cls.program_bytes = file.read()
        with open(os.path.join(cls.build, "zek_setup_program-installer.txt"), encoding="utf-8") as file:
            cls.report = file.read()

    def rebuild(self):
        return build_program(self.build)

    def put_back(self, *build_files):
        """Removes the given files of the build, which the next build makes again."""
        for name in build_files:
            path = os.path.join(self.build, name)
            if os.path.exists(path):
                os.remove(path)

    def test_is_byte_for_byte_the_same_from_other_folders_at_another_time(self):
        copied_sources = os.path.join(folder, "sources elsewhere")
        shutil.copytree(SOURCE, copied_sources, ignore=shutil.ignore_patterns("build", ".git"))
        build = os.path.join(folder, "second", "in a folder elsewhere")
        # Time stamps count in seconds: the second build starts in another one.
        time.sleep(max(0.0, self.started + 1.5 - time.time()))
        code, output = configure(build, self.payload, "-DZEK_INNER_INSTALLER_SHA256=" + self.pinned,
                                 source=copied_sources)
        self.assertEqual(code, 0, output)
        code, output = build_program(build)
        self.assertEqual(code, 0, output)
        with open(os.path.join(build, PROGRAM), "rb") as file:
            self.assertTrue(file.read() == self.program_bytes, "the two builds differ")

    def test_says_what_the_finished_program_embeds(self):
        said = "Embedding installer %s: %d bytes, SHA-256 %s (read back from %s)" % (
            self.payload, len(self.payload_bytes), self.pinned, PROGRAM)
        self.assertIn(said, self.output)
        self.assertEqual(self.report, "path: %s\nsize: %d\nsha256: %s\n"
                         % (self.payload, len(self.payload_bytes), self.pinned))

    def test_refuses_an_installer_changed_after_configuring(self):
        self.addCleanup(shutil.copyfile, payload, self.payload)
        with open(self.payload, "ab") as file:
            file.write(b"\0")

        code, output = self.rebuild()
        self.assertNotEqual(code, 0, output)
        self.assertIn(sha256(self.payload), output)
        self.assertIn(self.pinned, output)
        with open(os.path.join(self.build, PROGRAM), "rb") as file:
            self.assertTrue(file.read() == self.program_bytes, "the program was relinked")

    def test_never_embeds_a_replaced_build_copy_of_the_installer(self):
        self.addCleanup(self.put_back, "zek_setup_program-installer.bin", "zek_setup_program-installer.obj")
        replacement = b"MZ" + b"another installer put in place of the checked copy " * 64
        with open(os.path.join(self.build, "zek_setup_program-installer.bin"), "wb") as file:
            file.write(replacement)

        code, output = self.rebuild()
        if code != 0:
            self.assertIn(hashlib.sha256(replacement).hexdigest(), output)
            self.assertIn(self.pinned, output)
        program = os.path.join(self.build, PROGRAM)
        if os.path.exists(program):
            with open(program, "rb") as file:
                embedded = file.read()
            self.assertFalse(replacement[2:] in embedded, "the replacement was embedded")
            self.assertTrue(self.payload_bytes in embedded, "the pinned installer is not embedded")

    def test_refuses_a_program_linked_from_a_replaced_object_file_and_embeds_again(self):
        code, output = self.rebuild()
        self.assertEqual(code, 0, output)
        self.addCleanup(self.put_back, "zek_setup_program-installer.obj")
        object_file = os.path.join(self.build, "zek_setup_program-installer.obj")
        with open(object_file, "rb") as file:
            replaced = bytearray(file.read())
        at = replaced.find(self.payload_bytes)
        self.assertGreaterEqual(at, 0, "the object file does not hold the installer")
        replaced[at + len(self.payload_bytes) // 2] ^= 0xFF
        with open(object_file, "wb") as file:
            file.write(replaced)

        code, output = self.rebuild()
        self.assertNotEqual(code, 0, output)
        embedded = bytes(replaced[at:at + len(self.payload_bytes)])
        self.assertIn(hashlib.sha256(embedded).hexdigest(), output)
        self.assertIn(self.pinned, output)
        self.assertFalse(os.path.exists(os.path.join(self.build, PROGRAM)))
        self.assertFalse(os.path.exists(os.path.join(self.build, "zek_setup_program-installer.txt")))
        self.assertIn("the next build embeds the installer again", output)

        code, output = self.rebuild()
        self.assertEqual(code, 0, output)
        with open(os.path.join(self.build, PROGRAM), "rb") as file:
            self.assertTrue(file.read() == self.program_bytes, "the rebuilt program is not the first one")

    def test_has_the_program_on_the_disk_before_it_gets_its_name(self):
        """The finishing step run here, on the build's linked program, with
        its file calls recorded: the file it writes is synced before the
        rename gives it the program's name."""
        sys.path.insert(0, os.path.join(SOURCE, "cmake"))
        self.addCleanup(sys.path.remove, sys.path[0])
        import finishprogram
        for number in finishprogram.STOPPING:
            self.addCleanup(signal.signal, number, signal.getsignal(number))
        step = tempfile.mkdtemp(prefix="finishing-", dir=folder)
        program = os.path.join(step, PROGRAM)
        calls = []
        fsync, replace = os.fsync, os.replace

        def recorded_fsync(descriptor):
            calls.append(("fsync", os.readlink("/proc/self/fd/%d" % descriptor)))
            fsync(descriptor)

        def recorded_replace(source, target):
            calls.append(("replace", source, target))
            replace(source, target)

        with mock.patch("os.fsync", recorded_fsync), mock.patch("os.replace", recorded_replace), \
                contextlib.redirect_stdout(io.StringIO()):
            finishprogram.main([os.path.join(self.build, PROGRAM[:-len(".exe")] + "-linked.exe"),
                                os.path.join(self.build, "zek_setup_program.map"), self.pinned,
                                "ZEK_INNER_INSTALLER_SHA256", self.payload, os.path.join(step, "report.txt"),
                                os.path.join(self.build, "zek_setup_program-installer.obj"),
                                os.path.join(self.build, "zek_setup_program-installer.sha256"), program, "unsigned"])
        with open(program, "rb") as file:
            self.assertTrue(file.read() == self.program_bytes, "the step made another program")
        partial = program + ".partial"
        self.assertIn(("replace", partial, program), calls)
        self.assertIn(("fsync", partial), calls[:calls.index(("replace", partial, program))], calls)


class EmbeddingStep(unittest.TestCase):
    """The step that checks, copies and assembles the installer, run alone with
    an assembler that swaps a file right before it reads its input."""

    def embed(self, swapped):
        step = tempfile.mkdtemp(prefix="embedding-", dir=folder)
        installer = os.path.join(step, "installer.exe")
        shutil.copyfile(payload, installer)
        copy = os.path.join(step, "copy.bin")
        with open(payload, "rb") as file:
            other = bytearray(file.read())
        other[len(other) // 2] ^= 0xFF
        replacement = os.path.join(step, "replacement.bin")
        with open(replacement, "wb") as file:
            file.write(other)
        assembler = os.path.join(step, "swapping-assembler")
        with open(assembler, "w", encoding="utf-8") as file:
            file.write('#!/bin/sh\ncp "%s" "%s" && exec "%s" "$@"\n'
                       % (replacement, {"copy": copy, "installer": installer}[swapped], ASSEMBLER))
        os.chmod(assembler, 0o755)
        object_file = os.path.join(step, "installer.obj")
        code, output = run(CMAKE, "-DPAYLOAD=" + installer, "-DEXPECTED_SHA256=" + sha256(payload),
                           "-DASSEMBLER=" + assembler, "-DCOPY=" + copy, "-DSOURCE=" + os.path.join(step, "i.S"),
                           "-DOBJECT=" + object_file, "-DCHECKED=" + os.path.join(step, "checked"),
                           "-P", os.path.join(SOURCE, "cmake", "EmbedInstaller.cmake"))
        embedded = None
        if os.path.exists(object_file):
            with open(object_file, "rb") as file:
                embedded = file.read()
        return code, output, embedded, bytes(other)

    def test_assembles_only_the_checked_bytes_whatever_is_swapped(self):
        with open(payload, "rb") as file:
            checked = file.read()
        for swapped in ("copy", "installer"):
            with self.subTest(swapped=swapped):
                code, output, embedded, other = self.embed(swapped)
                if code != 0:
                    self.assertIsNone(embedded, "an object was left behind")
                    self.assertIn(hashlib.sha256(other).hexdigest(), output)
                    self.assertIn(sha256(payload), output)
                else:
                    self.assertIsNotNone(embedded, output)
                    self.assertNotIn(other, embedded, "the swapped bytes were assembled")
                    self.assertIn(checked, embedded, "the checked bytes were not assembled")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
