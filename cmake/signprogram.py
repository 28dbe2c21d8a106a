#!/usr/bin/python3
"""Signs a checked setup program with its publisher's code-signing key, with
an Authenticode signature of SHA-256 digests, timestamped when a timestamp
service is given, in place of the unsigned program.

    signprogram.py <osslsigncode> <openssl> <program> <description> <password file>
                   <timestamp URL or ""> <seconds at most>
                   pkcs12 <key file>
                 | pkcs11 <module> <key URI> <certificate file>

The key is checked first: its certificate must be valid now and for code
signing. The password (or a token's PIN) is only ever read from its file, by
openssl and osslsigncode themselves: it appears on no command line and in no
output. The program is signed into a file of its own beside it, which is
checked (the signature removed again gives the unsigned program byte for
byte; the timestamp is there when one was asked for) before it replaces the
program. When anything fails the program is deleted, so that no unsigned or
partly signed program is left where a signed one is expected, and no later
build takes it for done.
"""
import datetime
import os
import subprocess
import sys


# The object identifier (1.3.6.1.4.1.311.3.3.1, DER) of the attribute that
# holds an RFC 3161 timestamp in an Authenticode signature.
RFC3161_COUNTERSIGNATURE = bytes.fromhex("060a2b060104018237030301")


class Refused(Exception):
    pass


def run(command, seconds, what, stdin=None):
    try:
        done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=seconds)
    except subprocess.TimeoutExpired:
        raise Refused("%s did not end within %d seconds" % (what, seconds))
    return done.returncode, done.stdout


def certificate_of_pkcs12(openssl, key_file, password_file):
    code, output = run([openssl, "pkcs12", "-in", key_file, "-passin", "file:" + password_file,
                        "-nokeys", "-clcerts"], 30, "openssl")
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


def sign(arguments):
    osslsigncode, openssl, program, description, password_file, timestamp_url, seconds, kind = arguments[:8]
    seconds = int(seconds)
    if not os.path.isfile(password_file):
        raise Refused("the password file does not exist (ZEK_SIGNING_PASSWORD_FILE): " + password_file)
    if kind == "pkcs12":
        (key_file,) = arguments[8:]
        if not os.path.isfile(key_file):
            raise Refused("the key file does not exist (ZEK_SIGNING_PKCS12): " + key_file)
        certificate = certificate_of_pkcs12(openssl, key_file, password_file)
        key = ["-pkcs12", key_file]
    else:
        module, key_uri, certificate_path = arguments[8:]
        if not os.path.isfile(certificate_path):
            raise Refused("the certificate file does not exist (ZEK_SIGNING_CERTIFICATE): " + certificate_path)
        certificate = certificate_file(certificate_path)
        key = ["-pkcs11module", module, "-key", key_uri, "-certs", certificate_path]
    check_for_code_signing(openssl, certificate)

    signed = program + ".signed"
    command = [osslsigncode, "sign", *key, "-readpass", password_file, "-h", "sha256", "-n", description]
    if timestamp_url:
        command += ["-ts", timestamp_url]
    code, output = run(command + ["-in", program, "-out", signed], seconds,
                       "signing" + (" (with the timestamp service %s)" % timestamp_url if timestamp_url else ""))
    text = output.decode(errors="replace").strip()
    if code != 0 or not os.path.isfile(signed):
        if "Wrong password" in text:
            raise Refused("wrong password or PIN (ZEK_SIGNING_PASSWORD_FILE)\n" + text)
        if timestamp_url and ("timestamp" in text.lower() or "TSA" in text or "curl" in text.lower()):
            raise Refused("the timestamp service %s gave no timestamp\n%s" % (timestamp_url, text))
        raise Refused("osslsigncode could not sign it\n" + text)
    check_signed(osslsigncode, program, signed, timestamp_url, seconds)
    os.replace(signed, program)


def check_signed(osslsigncode, program, signed, timestamp_url, seconds):
    unsigned = program + ".unsigned"
    try:
        code, output = run([osslsigncode, "remove-signature", "-in", signed, "-out", unsigned], seconds,
                           "osslsigncode")
        with open(program, "rb") as original, open(unsigned, "rb") as removed:
            if code != 0 or original.read() != removed.read():
                raise Refused("the signed program is not the unsigned one underneath\n"
                              + output.decode(errors="replace"))
    finally:
        if os.path.exists(unsigned):
            os.remove(unsigned)
    with open(signed, "rb") as file:
        signature = file.read()[os.path.getsize(program):]
    if timestamp_url and RFC3161_COUNTERSIGNATURE not in signature:
        raise Refused("the signature carries no timestamp from " + timestamp_url)


if __name__ == "__main__":
    program = sys.argv[3]
    try:
        sign(sys.argv[1:])
    except (Refused, OSError, ValueError) as error:
        for path in (program + ".signed", program):
            if os.path.exists(path):
                os.remove(path)
        sys.exit("Setup program not signed, %s deleted: %s" % (program, error))
    print("Signed %s%s" % (program, " with a timestamp from " + sys.argv[6] if sys.argv[6] else ""))
