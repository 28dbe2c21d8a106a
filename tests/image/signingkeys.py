"""Throwaway signing material for the tests of signed releases, made with
openssl: a CA, a code-signing certificate and key in a PKCS#12 file, one for
servers only, and a timestamp authority, with a local RFC 3161 timestamp
service (openssl ts -reply behind an HTTP handler on 127.0.0.1).
"""
import http.server
import os
import secrets
import socket
import subprocess
import threading

EXTENSIONS = """
[code_signing]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
[server_only]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
[timestamping]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
"""

TSA_CONFIG = """
[tsa]
default_tsa = local_tsa
[local_tsa]
serial = {folder}/tsa-serial
signer_cert = {folder}/timestamping.pem
certs = {folder}/ca.pem
signer_key = {folder}/timestamping.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
"""


def openssl(*arguments):
    subprocess.run(("openssl",) + arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Keys:
    """Made in the given folder: ca.pem, code_signing.p12 and server_only.p12
    (both with the password in the file password), timestamping.pem/.key."""

    def __init__(self, folder):
        self.folder = folder
        self.password = "pw-" + secrets.token_hex(12)
        self.password_file = self.path("password")
        with open(self.password_file, "w", encoding="ascii") as file:
            file.write(self.password + "\n")
        with open(self.path("extensions.cnf"), "w", encoding="ascii") as file:
            file.write(EXTENSIONS)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.path("ca.key"),
                "-out", self.path("ca.pem"), "-subj", "/CN=Throwaway test CA", "-days", "2",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        for name in ("code_signing", "server_only", "timestamping"):
            openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.path(name + ".key"),
                    "-out", self.path(name + ".csr"), "-subj", "/CN=Throwaway " + name.replace("_", " "))
            openssl("x509", "-req", "-in", self.path(name + ".csr"), "-CA", self.path("ca.pem"),
                    "-CAkey", self.path("ca.key"), "-set_serial", str(secrets.randbits(63)), "-days", "2",
                    "-extfile", self.path("extensions.cnf"), "-extensions", name, "-out", self.path(name + ".pem"))
        for name in ("code_signing", "server_only"):
            openssl("pkcs12", "-export", "-in", self.path(name + ".pem"), "-inkey", self.path(name + ".key"),
                    "-out", self.path(name + ".p12"), "-passout", "file:" + self.password_file)

    def path(self, name):
        return os.path.join(self.folder, name)


class TimestampService:
    """An RFC 3161 service on 127.0.0.1 that answers with openssl ts -reply;
    with answering=False one that takes requests and never answers; with
    stalling=True one that holds each request until release() is called
    (arrived is set once a request is held)."""

    def __init__(self, keys, answering=True, stalling=False):
        self.requests = 0
        self.arrived = threading.Event()
        self.released = threading.Event()
        if not stalling:
            self.released.set()
        if not answering:
            self.socket = socket.create_server(("127.0.0.1", 0))
            self.url = "http://127.0.0.1:%d/" % self.socket.getsockname()[1]
            self.server = None
            return
        config = keys.path("tsa.cnf")
        with open(config, "w", encoding="ascii") as file:
            file.write(TSA_CONFIG.format(folder=keys.folder))
        with open(keys.path("tsa-serial"), "w", encoding="ascii") as file:
            file.write("01\n")
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                service.requests += 1
                service.arrived.set()
                service.released.wait(120)
                reply = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
                                        "-out", "/dev/stdout"], input=query, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL).stdout
                try:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/timestamp-reply")
                    self.send_header("Content-Length", str(len(reply)))
                    self.end_headers()
                    self.wfile.write(reply)
                except OSError:
                    pass  # the signing tool that asked was stopped

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def release(self):
        self.released.set()

    def close(self):
        self.released.set()
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        else:
            self.socket.close()


SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"


class Token:
    """A software token (SoftHSM) in the keys' folder, labelled "zek", that
    holds the code-signing key as "signkey"; its PIN is in the file pin,
    a wrong one in wrong-pin. SoftHSM finds it through SOFTHSM2_CONF, which
    the caller sets to config for the processes that use it."""

    LABEL, KEY = "zek", "signkey"

    def __init__(self, keys):
        self.config = keys.path("softhsm2.conf")
        tokens = keys.path("tokens")
        os.makedirs(tokens)
        with open(self.config, "w", encoding="ascii") as file:
            file.write("directories.tokendir = %s\nobjectstore.backend = file\n" % tokens)
        self.pin = str(secrets.randbelow(10 ** 8)).rjust(8, "0")
        self.pin_file, self.wrong_pin_file = keys.path("pin"), keys.path("wrong-pin")
        for path, pin in ((self.pin_file, self.pin), (self.wrong_pin_file, "x" + self.pin)):
            with open(path, "w", encoding="ascii") as file:
                file.write(pin + "\n")
        environment = dict(os.environ, SOFTHSM2_CONF=self.config)
        openssl("pkcs8", "-topk8", "-nocrypt", "-in", keys.path("code_signing.key"), "-out", keys.path("token.key"))
        for arguments in (("--init-token", "--free", "--label", self.LABEL, "--so-pin", "so-" + self.pin),
                          ("--import", keys.path("token.key"), "--token", self.LABEL, "--label", self.KEY,
                           "--id", "01")):
            subprocess.run(("softhsm2-util",) + arguments + ("--pin", self.pin), check=True, env=environment,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.certificate = keys.path("code_signing.pem")
