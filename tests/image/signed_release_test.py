#!/usr/bin/python3
"""The signed release: with a code-signing key (of a throwaway CA made here),
the release build signs the setup program, which then verifies against that
CA, still installs the stand-in product under Wine, passes the image checks,
keeps the unsigned program's file mode and, with its signature removed, is
the unsigned build byte for byte; with a timestamp service it carries that
service's timestamp; bad signing input, and a signing tool that signs
wrongly, fail the build, naming the cause, and leave no program; a build
killed while it signs, or while it checks the signed file, leaves no
unsigned or unchecked program that a later build takes for done; a key file
changed after configuring signs again, one deleted fails the build and
takes the program with it; the password appears nowhere, not even on a
command line or in an environment while signing runs.

    signed_release_test.py <cmake> <source folder> <stand-in installer> <scratch folder>
                           <manifest> <manifest carrier> <wine.sh> <prefix> <setup run test> <box reader>
"""
import glob
import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import signingkeys

(CMAKE, SOURCE, INSTALLER, SCRATCH, MANIFEST, MANIFEST_CARRIER, WINE, PREFIX, SETUP_RUN_TEST,
 BOX_READER) = sys.argv[1:11]
IMAGE_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "image_test.py")
PROGRAM = "ZEKFirmwareUpdateTool-2.2.1-Setup.exe"
SIGNING = ("ZEK_SIGNING_PKCS12", "ZEK_SIGNING_PKCS11_MODULE", "ZEK_SIGNING_PKCS11_KEY", "ZEK_SIGNING_CERTIFICATE",
           "ZEK_SIGNING_PASSWORD_FILE", "ZEK_SIGNING_TIMESTAMP_URL", "ZEK_SIGNING_TIMEOUT", "ZEK_OSSLSIGNCODE",
           "ZEK_OPENSSL")
OSSLSIGNCODE = shutil.which("osslsigncode")
OPENSSL = shutil.which("openssl")


def run(*arguments, **options):
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
    return done.returncode, done.stdout


# A stand-in for a signing tool: it runs the real one, but with its mode
# wait it waits half a second first (with its command line and environment
# as the build gave them); as osslsigncode, with drop_timestamp it signs
# without the timestamp asked for, with other_bytes it signs a copy of the
# program with one byte changed (held_check: and when it is to remove the
# signature again, it makes <itself>.checking and waits for <itself>.go),
# and with fail it writes part of its output and fails.
SIGNING_STAND_IN = """#!%(python)s
import os, sys, time
arguments = sys.argv[1:]
mode = "%(mode)s"
if mode == "wait":
    time.sleep(0.5)
elif arguments[0] == "sign":
    if mode == "drop_timestamp":
        at = arguments.index("-ts")
        del arguments[at:at + 2]
    elif mode in ("other_bytes", "held_check"):
        at = arguments.index("-in") + 1
        with open(arguments[at], "rb") as file:
            data = bytearray(file.read())
        data[0x4e] ^= 0x20
        arguments[at] = arguments[at] + ".changed"
        with open(arguments[at], "wb") as file:
            file.write(data)
    elif mode == "fail":
        with open(arguments[arguments.index("-out") + 1], "wb") as file:
            file.write(b"MZ")
        sys.exit(1)
elif arguments[0] == "remove-signature" and mode == "held_check":
    open(sys.argv[0] + ".checking", "w").close()
    while not os.path.exists(sys.argv[0] + ".go"):
        time.sleep(0.05)
os.execv("%(tool)s", ["%(tool)s"] + arguments)
"""


def setUpModule():
    global folder, keys, token, build, program, unsigned, unsigned_bom
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="signed-release-", dir=SCRATCH)
    keys = signingkeys.Keys(os.path.join(folder))
    token = signingkeys.Token(keys)
    # The builds' signing tools find the token of the test's own.
    os.environ["SOFTHSM2_CONF"] = token.config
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
    with open(program[:-len(".exe")] + ".cdx.json", encoding="utf-8") as file:
        unsigned_bom = json.load(file)


def tearDownModule():
    shutil.rmtree(folder)


def build_command():
    return (CMAKE, "--build", build, "--target", "zek_setup_program")


def leftovers():
    """The signing step's own files beside the program."""
    return sorted(os.path.basename(name) for name in glob.glob(program + ".*"))


class SignedRelease(unittest.TestCase):
    def configure(self, wrapper=(), **settings):
        """Configures the build with these signing settings (the others
        cleared, the real signing tools), cmake behind wrapper."""
        values = {"ZEK_SIGNING_PKCS12": keys.path("code_signing.p12"),
                  "ZEK_SIGNING_PASSWORD_FILE": keys.password_file, "ZEK_SIGNING_TIMEOUT": "120",
                  "ZEK_OSSLSIGNCODE": OSSLSIGNCODE, "ZEK_OPENSSL": OPENSSL}
        values.update(settings)
        code, output = run(*wrapper, CMAKE, build, *("-D%s=%s" % (name, values.get(name, "")) for name in SIGNING))
        self.assertNotIn(keys.password, output)
        return code, output

    def signed_build(self, wrapper=(), configure_wrapper=(), **settings):
        """Configures the build with these signing settings and builds the
        program (each command behind its wrapper); the password is in no
        output."""
        code, output = self.configure(configure_wrapper, **settings)
        configured = code == 0
        if configured:
            code, built = run(*wrapper, *build_command())
            output += built
        self.assertNotIn(keys.password, output)
        return code, output, configured

    def assert_signed(self, timestamped=False):
        checks = ["-TSA-CAfile", keys.path("ca.pem")] if timestamped else []
        code, output = run("osslsigncode", "verify", "-CAfile", keys.path("ca.pem"), *checks, "-in", program)
        self.assertEqual(code, 0, output)
        self.assertIn("Signature verification: ok", output)
        if timestamped:
            self.assertIn("Timestamp Server Signature verification: ok", output)
        self.assert_unsigned_underneath()

    def program_bytes(self):
        with open(program, "rb") as file:
            return file.read()

    def assert_unsigned_underneath(self):
        removed = os.path.join(folder, "signature-removed.exe")
        # Removed however the check ends: osslsigncode overwrites no file, and
        # one left behind would fail every later check.
        try:
            code, output = run("osslsigncode", "remove-signature", "-in", program, "-out", removed)
            self.assertEqual(code, 0, output)
            with open(removed, "rb") as file:
                self.assertTrue(file.read() == unsigned, "without its signature it is not the unsigned build")
        finally:
            if os.path.exists(removed):
                os.remove(removed)

    def token_settings(self, key_uri):
        return {"ZEK_SIGNING_PKCS12": "", "ZEK_SIGNING_PKCS11_MODULE": signingkeys.SOFTHSM_MODULE,
                "ZEK_SIGNING_PKCS11_KEY": key_uri, "ZEK_SIGNING_CERTIFICATE": token.certificate,
                "ZEK_SIGNING_PASSWORD_FILE": token.pin_file}

    def rebuilt_program(self, **environment):
        """The program made again from the same linked program, the build
        run with this environment."""
        os.utime(program[:-len(".exe")] + "-linked.exe")
        code, output = run(*build_command(), env=dict(os.environ, **environment))
        self.assertEqual(code, 0, output)
        return self.program_bytes()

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
        linked = program[:-len(".exe")] + "-linked.exe"
        self.assertEqual(stat.S_IMODE(os.stat(program).st_mode), stat.S_IMODE(os.stat(linked).st_mode))
        self.assertTrue(os.access(program, os.X_OK))

        # The bill of materials describes the signed program, made with the
        # signing tool.
        with open(program[:-len(".exe")] + ".cdx.json", encoding="utf-8") as file:
            bom = json.load(file)
        signed = hashlib.sha256(self.program_bytes()).hexdigest()
        self.assertEqual(bom["metadata"]["component"]["hashes"], [{"alg": "SHA-256", "content": signed}])
        self.assertNotEqual(bom["serialNumber"], unsigned_bom["serialNumber"])
        tools = {tool["name"]: tool for tool in bom["metadata"]["tools"]["components"]}
        self.assertIn("osslsigncode", tools)
        self.assertNotIn("osslsigncode", [tool["name"] for tool in unsigned_bom["metadata"]["tools"]["components"]])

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

    def test_signs_with_a_key_on_a_token(self):
        """The key's URI as the release page writes it, and a full one: each
        whole, its ";" included, reaches the signing tool."""
        for key_uri in ("pkcs11:object=%s;type=private" % token.KEY,
                        "pkcs11:token=%s;object=%s;type=private" % (token.LABEL, token.KEY)):
            with self.subTest(key_uri):
                code, output, _ = self.signed_build(**self.token_settings(key_uri))
                self.assertEqual(code, 0, output)
                self.assertIn("Signing the setup program with the token's key %s (certificate %s)"
                              % (key_uri, token.certificate), output)
                self.assertNotIn(token.pin, output)
                self.assert_signed()

        settings = dict(self.token_settings("pkcs11:object=%s;type=private" % token.KEY),
                        ZEK_SIGNING_PASSWORD_FILE=token.wrong_pin_file)
        code, output, _ = self.signed_build(**settings)
        self.assertNotEqual(code, 0, output)
        self.assertIn("the token refused the PIN in ZEK_SIGNING_PASSWORD_FILE", output)
        self.assertFalse(os.path.exists(program), "a program was left under the final name")

    def test_two_signed_builds_are_the_same_bytes_with_source_date_epoch(self):
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        first = self.rebuilt_program(SOURCE_DATE_EPOCH="1767225600")
        time.sleep(1.1)  # a signing time of "now" would differ
        self.assertEqual(self.rebuilt_program(SOURCE_DATE_EPOCH="1767225600"), first)
        code, output = run("osslsigncode", "verify", "-CAfile", keys.path("ca.pem"), "-in", program)
        self.assertIn("Signing time: Jan  1 00:00:00 2026 GMT", output)
        self.assert_unsigned_underneath()

        os.utime(program[:-len(".exe")] + "-linked.exe")
        code, output = run(*build_command(), env=dict(os.environ, SOURCE_DATE_EPOCH="2026-01-01"))
        self.assertNotEqual(code, 0, output)
        self.assertIn("SOURCE_DATE_EPOCH is no count of seconds: '2026-01-01'", output)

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

    def test_password_files_as_editors_write_them(self):
        def password_file(name, content, mode=0o600):
            path = keys.path(name)
            with open(path, "wb") as file:
                file.write(content)
            os.chmod(path, mode)
            return path

        windows = password_file("password-crlf", keys.password.encode() + b"\r\n")
        code, output, _ = self.signed_build(ZEK_SIGNING_PASSWORD_FILE=windows)
        self.assertEqual(code, 0, output)
        self.assert_signed()

        # As root, the build runs without root's override of file permissions.
        unprivileged = ("setpriv", "--bounding-set", "-dac_override,-dac_read_search") if os.geteuid() == 0 else ()
        unreadable = password_file("password-unreadable", keys.password.encode(), 0)
        cases = (
            ("empty", password_file("password-empty", b""), (), (), "the password file is empty"),
            ("only a line end", password_file("password-crlf-only", b"\r\n"), (), (), "the password file is empty"),
            ("only a line feed", password_file("password-lf-only", b"\n"), (), (), "the password file is empty"),
            ("unreadable when built", unreadable, (), unprivileged, "cannot read the password file"),
            ("unreadable when configured", unreadable, unprivileged, (), "names a file that cannot be read"),
        )
        for case, path, configure_wrapper, wrapper, cause in cases:
            with self.subTest(case):
                code, output, _ = self.signed_build(wrapper, configure_wrapper, ZEK_SIGNING_PASSWORD_FILE=path)
                self.assertNotEqual(code, 0, output)
                # cmake wraps its messages' lines
                output = " ".join(output.split())
                self.assertIn(cause, output)
                self.assertIn(path, output)
                if path == unreadable:
                    self.assertIn(os.strerror(13), output)
                self.assertFalse(os.path.exists(program))

    def test_signing_tool_that_signs_wrongly_fails_the_build(self):
        """A stand-in for osslsigncode that signs, but not as asked: each of
        the build's checks of the signed file refuses it."""
        service = signingkeys.TimestampService(keys)
        self.addCleanup(service.close)
        cases = (
            ("no timestamp although asked for", 'drop_timestamp', "carries no timestamp"),
            ("other bytes under the signature", 'other_bytes', "not the checked one underneath"),
            ("a failure after writing part of its output", 'fail', "osslsigncode could not sign it"),
        )
        for case, mode, cause in cases:
            with self.subTest(case):
                code, output, _ = self.signed_build()
                self.assertEqual(code, 0, output)
                stand_in = self.signing_stand_in(OSSLSIGNCODE, mode)
                code, output, _ = self.signed_build(ZEK_OSSLSIGNCODE=stand_in, ZEK_SIGNING_TIMESTAMP_URL=service.url)
                self.assertNotEqual(code, 0, output)
                self.assertIn(cause, output)
                self.assertFalse(os.path.exists(program), "a program was left under the final name")
                self.assertEqual(leftovers(), [])

    def signing_stand_in(self, tool, mode):
        path = keys.path("%s-%s" % (os.path.basename(tool), mode))
        with open(path, "w", encoding="utf-8") as file:
            file.write(SIGNING_STAND_IN % {"python": sys.executable, "tool": tool, "mode": mode})
        os.chmod(path, 0o755)
        return path

    def test_a_build_stopped_while_signing_leaves_no_unsigned_program(self):
        """The build is stopped while the timestamp service holds its request;
        the program under the final name is then signed or absent, and the
        next build with the same settings signs it."""
        for number in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal.Signals(number).name):
                service = signingkeys.TimestampService(keys, stalling=True)
                self.addCleanup(service.close)
                code, output = self.configure(ZEK_SIGNING_TIMESTAMP_URL=service.url)
                self.assertEqual(code, 0, output)
                building = subprocess.Popen(build_command(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            text=True, start_new_session=True)
                self.assertTrue(service.arrived.wait(60), "signing never asked for a timestamp")
                # A CI job that is cancelled or times out ends the whole build.
                os.killpg(building.pid, number)
                stopped_output = building.communicate()[0]
                self.assertNotEqual(building.returncode, 0, stopped_output)
                # The previous program (signed without a timestamp) may stay.
                if os.path.exists(program):
                    self.assert_signed()
                if number != signal.SIGKILL:
                    self.assertEqual(leftovers(), [], stopped_output)

                service.release()
                code, output = run(*build_command())
                self.assertEqual(code, 0, output)
                self.assertIn("signed with a timestamp from " + service.url, output)
                self.assert_signed(timestamped=True)
                self.assertEqual(leftovers(), [])

    def test_a_build_killed_while_the_signed_file_is_checked_leaves_no_unchecked_program(self):
        """A signing tool that signs other bytes and is killed, with the
        whole build, while it removes the signature again for the check:
        the final name then holds a program that passes that check or none,
        and the next build checks again (and refuses)."""
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        stand_in = self.signing_stand_in(OSSLSIGNCODE, "held_check")
        code, output = self.configure(ZEK_OSSLSIGNCODE=stand_in)
        self.assertEqual(code, 0, output)
        building = subprocess.Popen(build_command(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    start_new_session=True)
        deadline = time.monotonic() + 120
        while not os.path.exists(stand_in + ".checking") and building.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(stand_in + ".checking"), "the signed file was never checked")
        os.killpg(building.pid, signal.SIGKILL)
        building.communicate()
        if os.path.exists(program):
            self.assert_signed()

        open(stand_in + ".go", "w").close()
        code, output = run(*build_command())
        self.assertNotEqual(code, 0, output)
        self.assertIn("not the checked one underneath", output)
        self.assertFalse(os.path.exists(program), "a program was left under the final name")
        self.assertEqual(leftovers(), [])

    def test_follows_the_key_file_it_was_configured_with(self):
        """A key file changed after configuring signs again; one deleted
        fails the build, naming it, and takes the program with it."""
        key_file = os.path.join(folder, "a key # folder", "code signing.p12")
        os.makedirs(os.path.dirname(key_file), exist_ok=True)
        shutil.copyfile(keys.path("code_signing.p12"), key_file)
        code, output, _ = self.signed_build(ZEK_SIGNING_PKCS12=key_file)
        self.assertEqual(code, 0, output)
        self.assert_signed()

        shutil.copyfile(keys.path("server_only.p12"), key_file)
        code, output = run(*build_command())
        self.assertNotEqual(code, 0, output)
        self.assertIn("not valid for code signing", output)
        shutil.copyfile(keys.path("code_signing.p12"), key_file)
        code, output = run(*build_command())
        self.assertEqual(code, 0, output)
        self.assert_signed()

        os.remove(key_file)
        code, output = run(*build_command())
        self.assertNotEqual(code, 0, output)
        self.assertIn("the key file does not exist (ZEK_SIGNING_PKCS12): " + key_file, output)
        self.assertFalse(os.path.exists(program), "a program was left under the final name")

    def test_configuring_other_signing_settings_deletes_the_program(self):
        code, output, _ = self.signed_build()
        self.assertEqual(code, 0, output)
        code, output = self.configure(ZEK_SIGNING_TIMEOUT="60")
        self.assertEqual(code, 0, output)
        self.assertFalse(os.path.exists(program), "a program of the settings before was left")

    def test_password_is_on_no_command_line_and_in_no_environment_while_signing(self):
        """Each signing tool is a stand-in that waits before it runs the real
        one, so that what the build gave it can be seen while it waits."""
        stand_ins = [self.signing_stand_in(tool, "wait") for tool in (OPENSSL, OSSLSIGNCODE)]
        code, output = self.configure(ZEK_OPENSSL=stand_ins[0], ZEK_OSSLSIGNCODE=stand_ins[1])
        self.assertEqual(code, 0, output)
        password = keys.password.encode()
        seen, found, done = set(), [], threading.Event()

        def watch():
            while not done.is_set():
                for place in glob.glob("/proc/[0-9]*"):
                    for name in ("cmdline", "environ"):
                        try:
                            with open(os.path.join(place, name), "rb") as file:
                                content = file.read()
                        except OSError:
                            continue
                        if password in content:
                            found.append((place, name, content))
                        seen.update(stand_in for stand_in in stand_ins if stand_in.encode() in content)
                time.sleep(0.002)

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            code, output = run(*build_command())
        finally:
            done.set()
            watcher.join()
        self.assertEqual(code, 0, output)
        self.assertEqual(seen, set(stand_ins), "a signing tool was never seen running")
        self.assertEqual(found, [])
        self.assert_signed()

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
