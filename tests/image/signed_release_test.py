#!/usr/bin/python3
"""The signed release: with a code-signing key (of a throwaway CA made here),
the release build signs the setup program, which then verifies against that
CA, still installs the stand-in product under Wine, passes the image checks
and, with its signature removed, is the unsigned build byte for byte; with a
timestamp service it carries that service's timestamp; bad signing input
fails the build, naming the cause, and leaves no program; the password
appears nowhere.

    signed_release_test.py <cmake> <source folder> <stand-in installer> <scratch folder>
                           <manifest> <manifest carrier> <wine.sh> <prefix> <setup run test> <box reader>
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import signingkeys

(CMAKE, SOURCE, INSTALLER, SCRATCH, MANIFEST, MANIFEST_CARRIER, WINE, PREFIX, SETUP_RUN_TEST,
 BOX_READER) = sys.argv[1:11]
IMAGE_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "image_test.py")
PROGRAM = "ZEKFirmwareUpdateTool-2.2.1-Setup.exe"
SIGNING = ("ZEK_SIGNING_PKCS12", "ZEK_SIGNING_PASSWORD_FILE", "ZEK_SIGNING_TIMESTAMP_URL", "ZEK_SIGNING_TIMEOUT")


def run(*arguments, **options):
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
    return done.returncode, done.stdout


def setUpModule():
    global folder, keys, build, program, unsigned
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="signed-release-", dir=SCRATCH)
    keys = signingkeys.Keys(os.path.join(folder))
    build = os.path.join(folder, "release")
    program = os.path.join(build, PROGRAM)
    with open(INSTALLER, "rb") as file:
        pin = hashlib.sha256(file.read()).hexdigest()
    code, output = run(CMAKE, "--preset", "release", "-B", build, "-DZEK_INNER_INSTALLER=" + INSTALLER,
                       "-DZEK_INNER_INSTALLER_SHA256=" + pin, cwd=SOURCE)
    assert code == 0, output
    code, output = run(CMAKE, "--build", build, "--target", "zek_setup_program", "-j", str(os.cpu_count() or 2))
    assert code == 0, output
    with open(program, "rb") as file:
        unsigned = file.read()


def tearDownModule():
    shutil.rmtree(folder)


class SignedRelease(unittest.TestCase):
    def signed_build(self, **settings):
        """Configures the build with these signing settings (the others
        cleared) and builds the program; the password is in no output."""
        values = {"ZEK_SIGNING_PKCS12": keys.path("code_signing.p12"),
                  "ZEK_SIGNING_PASSWORD_FILE": keys.password_file, "ZEK_SIGNING_TIMEOUT": "120"}
        values.update(settings)
        code, output = run(CMAKE, build, *("-D%s=%s" % (name, values.get(name, "")) for name in SIGNING))
        configured = code == 0
        if configured:
            code, built = run(CMAKE, "--build", build, "--target", "zek_setup_program")
            output += built
        self.assertNotIn(keys.password, output)
        return code, output, configured

    def program_bytes(self):
        with open(program, "rb") as file:
            return file.read()

    def assert_unsigned_underneath(self):
        removed = os.path.join(folder, "signature-removed.exe")
        code, output = run("osslsigncode", "remove-signature", "-in", program, "-out", removed)
        self.assertEqual(code, 0, output)
        with open(removed, "rb") as file:
            self.assertTrue(file.read() == unsigned, "without its signature it is not the unsigned build")
        os.remove(removed)

    def test_verifies_against_its_ca_and_is_the_unsigned_build_underneath(self):
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        self.assertNotEqual(self.program_bytes(), unsigned)
        code, output = run("osslsigncode", "verify", "-CAfile", keys.path("ca.pem"), "-in", program)
        self.assertEqual(code, 0, output)
        self.assertIn("Signature verification: ok", output)
        self.assertIn("Message digest algorithm  : SHA256", output)
        self.assertIn("Subject: /CN=Throwaway code signing", output)
        self.assert_unsigned_underneath()

        code, output = run("/usr/bin/python3", IMAGE_TEST, program, MANIFEST, MANIFEST_CARRIER, "signed")
        self.assertEqual(code, 0, output)

    def test_still_installs_the_product_under_wine(self):
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        environment = dict(os.environ, ZEK_SETUP_PROGRAM=program, ZEK_BOX_READER=BOX_READER,
                           GTEST_FILTER="SetupRun.InstallsTheStandInProductSilentlyAndLeavesNoStagedCopy")
        code, output = run(WINE, PREFIX, "run", SETUP_RUN_TEST, env=environment, timeout=240)
        self.assertEqual(code, 0, output)
        self.assertIn("[  PASSED  ] 1 test", output)

    def test_carries_a_timestamp_of_the_timestamp_service(self):
        service = signingkeys.TimestampService(keys)
        self.addCleanup(service.close)
        code, output, _ = self.signed_build(ZEK_SIGNING_TIMESTAMP_URL=service.url)
        self.assertEqual(code, 0, output)
        self.assertEqual(service.requests, 1)
        code, output = run("osslsigncode", "verify", "-CAfile", keys.path("ca.pem"),
                           "-TSA-CAfile", keys.path("ca.pem"), "-in", program)
        self.assertEqual(code, 0, output)
        self.assertIn("Timestamp Server Signature verification: ok", output)
        self.assertIn("Subject: /CN=Throwaway timestamping", output)
        self.assert_unsigned_underneath()

    def test_bad_input_fails_naming_the_cause_and_leaves_no_program(self):
        wrong_password = keys.path("wrong-password")
        with open(wrong_password, "w", encoding="ascii") as file:
            file.write("not the password\n")
        silent = signingkeys.TimestampService(keys, answering=False)
        self.addCleanup(silent.close)
        cases = (
            ("a wrong password", {"ZEK_SIGNING_PASSWORD_FILE": wrong_password}, "wrong password"),
            ("a key file that is not PKCS#12", {"ZEK_SIGNING_PKCS12": keys.path("ca.pem")}, "is not PKCS#12"),
            ("a missing key file", {"ZEK_SIGNING_PKCS12": keys.path("missing.p12")}, "ZEK_SIGNING_PKCS12"),
            ("a certificate for servers only", {"ZEK_SIGNING_PKCS12": keys.path("server_only.p12")},
             "not valid for code signing"),
            ("a timestamp service that does not answer",
             {"ZEK_SIGNING_TIMESTAMP_URL": silent.url, "ZEK_SIGNING_TIMEOUT": "3"}, "did not end within 3 seconds"),
        )
        for case, settings, cause in cases:
            with self.subTest(case):
                # Each starts from a signed program, which the failure must not leave.
                code, output, _ = self.signed_build()
                self.assertEqual(code, 0, output)
                started = time.monotonic()
                code, output, configured = self.signed_build(**settings)
                self.assertNotEqual(code, 0, output)
                self.assertIn(cause, output)
                self.assertLess(time.monotonic() - started, 60)
                # A setting refused when configuring builds nothing.
                if configured:
                    self.assertEqual([name for name in os.listdir(build) if name.startswith(PROGRAM)], [])

    def test_password_is_in_no_file_of_the_build(self):
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        password = keys.password.encode()
        for place, _, names in os.walk(build):
            for name in names:
                with open(os.path.join(place, name), "rb") as file:
                    self.assertNotIn(password, file.read(), os.path.join(place, name))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
