"""Signs a checked setup program with its publisher's code-signing key: an
Authenticode signature of SHA-256 digests, timestamped when a timestamp
service is given. Used by finishprogram.py.

The key is checked first: its certificate must be valid now and for code
signing. The password (or a token's PIN) is read from its file here and
handed to openssl and osslsigncode through pipes: it appears on no command
line, in no environment, in no file of the build and in no output. The
signed file is checked: the signature removed again gives the checked
program byte for byte, and the timestamp is there when one was asked for.
"""
import datetime
import os
import re
import subprocess
from contextlib import contextmanager


# The object identifier (1.3.6.1.4.1.311.3.3.1, DER) of the attribute that
# holds an RFC 3161 timestamp in an Authenticode signature.
RFC3161_COUNTERSIGNATURE = bytes.fromhex("060a2b060104018237030301")


class Refused(Exception):
    pass


def read_password(path):
    """The password in the file, without one final LF or CR LF (a file
    written on Windows ends its line with CR LF)."""
    try:
        with open(path, "rb") as file:
            content = file.read()
    except OSError as error:
        raise Refused("cannot read the password file %s (ZEK_SIGNING_PASSWORD_FILE): %s"
                      % (path, error.strerror or error))
    if not content:
        raise Refused("the password file is empty (ZEK_SIGNING_PASSWORD_FILE): " + path)
    for ending in (b"\r\n", b"\n"):
        if content.endswith(ending):
            content = content[:-len(ending)]
            break
    if not content:
        raise Refused("the password file is empty, it holds only a line end (ZEK_SIGNING_PASSWORD_FILE): " + path)
    return content


@contextmanager
def password_pipe(password):
    """The read end of a pipe that holds the password, for one tool to read."""
    read_end, write_end = os.pipe()
    try:
        os.set_blocking(write_end, False)
        try:
            os.write(write_end, password)
        except BlockingIOError:
            raise Refused("the password in ZEK_SIGNING_PASSWORD_FILE is too long")
        finally:
            os.close(write_end)
        yield read_end
    finally:
        os.close(read_end)


def run(command, seconds, what, stdin=None, pass_fds=()):
    try:
        done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=seconds, pass_fds=pass_fds)
    except subprocess.TimeoutExpired:
        raise Refused("%s did not end within %d seconds" % (what, seconds))
    return done.returncode, done.stdout


def certificate_of_pkcs12(openssl, key_file, password):
    with password_pipe(password) as pipe:
        code, output = run([openssl, "pkcs12", "-in", key_file, "-passin", "fd:%d" % pipe, "-nokeys", "-clcerts"],
                           30, "openssl", pass_fds=(pipe,))
    text = output.decode(errors="replace")
    if code == 0 and "BEGIN CERTIFICATE" in text:
        return output
    if "invalid password" in text or "mac verify failure" in text:
        raise Refused("wrong password for the key file %s (ZEK_SIGNING_PASSWORD_FILE)" % key_file)
    raise Refused("the key file is not PKCS#12 (a .p12 or .pfx file with the key and its certificate): "
                  "%s\n%s" % (key_file, text.strip()))


def certificate_file(path):
    with open(path, "rb") as file:
        return file.read()


def x509(openssl, certificate, *options):
    form = "PEM" if b"-----BEGIN" in certificate else "DER"
    code, output = run([openssl, "x509", "-inform", form, "-noout", *options], 30, "openssl", stdin=certificate)
    if code != 0:
        raise Refused("the signing certificate cannot be read:\n" + output.decode(errors="replace").strip())
    return output.decode(errors="replace")


def check_for_code_signing(openssl, certificate):
    """Code signing needs the extended key usage "Code Signing" and, when
    the certificate limits the key's usage, digital signatures."""
    subject = x509(openssl, certificate, "-subject").strip()
    extensions = x509(openssl, certificate, "-ext", "extendedKeyUsage,keyUsage")
    lines = extensions.splitlines()
    usages = {}
    for index, line in enumerate(lines):
        if line.startswith("X509v3 ") and index + 1 < len(lines):
            usages[line.split(":")[0][len("X509v3 "):]] = [usage.strip() for usage in lines[index + 1].split(",")]
    if "Code Signing" not in usages.get("Extended Key Usage", []):
        raise Refused("the certificate is not valid for code signing (its extended key usage has no "
                      "\"Code Signing\": %s): %s" % (", ".join(usages.get("Extended Key Usage", ["none"])),
                                                    subject))
    if "Key Usage" in usages and "Digital Signature" not in usages["Key Usage"]:
        raise Refused("the certificate's key usage allows no digital signatures: " + subject)
    dates = dict(line.split("=", 1) for line in x509(openssl, certificate, "-dates").splitlines() if "=" in line)
    now = datetime.datetime.now(datetime.timezone.utc)
    for name, wrong, words in (("notBefore", lambda date: date > now, "is not valid before"),
                               ("notAfter", lambda date: date < now, "expired on")):
        date = datetime.datetime.strptime(dates[name], "%b %d %H:%M:%S %Y %Z").replace(tzinfo=datetime.timezone.utc)
        if wrong(date):
            raise Refused("the certificate %s %s: %s" % (words, dates[name], subject))


def signing_time():
    """The signing time to give osslsigncode: SOURCE_DATE_EPOCH when it is
    set, so that two signed builds of the same inputs are the same bytes;
    otherwise none, and osslsigncode writes the time it signs at."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        return []
    if not re.fullmatch(r"[0-9]+", epoch):
        raise Refused("SOURCE_DATE_EPOCH is no count of seconds: %r" % epoch)
    return ["-time", epoch]


def sign(settings, program, checked, signed, stripped):
    """Signs the program file, whose checked bytes are given, into the file
    signed, and checks it; stripped is a file of its own for the check."""
    password = read_password(settings.password_file)
    if settings.pkcs12:
        (key_file,) = settings.pkcs12
        if not os.path.isfile(key_file):
            raise Refused("the key file does not exist (ZEK_SIGNING_PKCS12): " + key_file)
        certificate = certificate_of_pkcs12(settings.openssl, key_file, password)
        key = ["-pkcs12", key_file]
    else:
        module, key_uri, certificate_path = settings.pkcs11
        if not os.path.isfile(certificate_path):
            raise Refused("the certificate file does not exist (ZEK_SIGNING_CERTIFICATE): " + certificate_path)
        certificate = certificate_file(certificate_path)
        key = ["-pkcs11module", module, "-key", key_uri, "-certs", certificate_path]
    check_for_code_signing(settings.openssl, certificate)

    timestamp_url = settings.timestamp
    with password_pipe(password) as pipe:
        command = [settings.osslsigncode, "sign", *key, "-readpass", "/dev/fd/%d" % pipe, "-h", "sha256",
                   "-n", settings.sign, *signing_time()]
        if timestamp_url:
            command += ["-ts", timestamp_url]
        code, output = run(command + ["-in", program, "-out", signed], settings.timeout,
                           "signing" + (" (with the timestamp service %s)" % timestamp_url if timestamp_url else ""),
                           pass_fds=(pipe,))
    text = output.decode(errors="replace").strip()
    if code != 0 or not os.path.isfile(signed):
        if "Wrong password" in text:
            raise Refused("wrong password or PIN (ZEK_SIGNING_PASSWORD_FILE)\n" + text)
        if settings.pkcs11 and ("PIN incorrect" in text or "Login failed" in text):
            raise Refused("the token refused the PIN in ZEK_SIGNING_PASSWORD_FILE (osslsigncode: Login failed)\n"
                          + text)
        if "Failed to find and load 'pkcs11' engine" in text:
            raise Refused("OpenSSL's PKCS#11 engine is missing (Debian's libengine-pkcs11-openssl; "
                          "scripts/install-deps.sh installs it)\n" + text)
        if timestamp_url and ("timestamp" in text.lower() or "TSA" in text or "curl" in text.lower()):
            raise Refused("the timestamp service %s gave no timestamp\n%s" % (timestamp_url, text))
        raise Refused("osslsigncode could not sign it\n" + text)
    check_signed(settings, checked, signed, stripped)


def check_signed(settings, checked, signed, stripped):
    code, output = run([settings.osslsigncode, "remove-signature", "-in", signed, "-out", stripped],
                       settings.timeout, "osslsigncode")
    removed = b""
    if code == 0:
        with open(stripped, "rb") as file:
            removed = file.read()
    if removed != checked:
        raise Refused("the signed program is not the checked one underneath\n" + output.decode(errors="replace"))
    with open(signed, "rb") as file:
        signature = file.read()[len(checked):]
    if settings.timestamp and RFC3161_COUNTERSIGNATURE not in signature:
        raise Refused("the signature carries no timestamp from " + settings.timestamp)
