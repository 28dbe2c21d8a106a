#!/usr/bin/python3
"""Makes the setup program from the program the link wrote: reads the
installer back out of the linked image and checks it, signs it when it is
to be signed and checks the signed file, and only then gives the result the
program's final name, by one rename. The final name therefore only ever
holds a complete, checked (and, when asked for, signed) program; a step
stopped at any moment leaves the previous one or none, and a later build
makes it again.

    finishprogram.py <linked program> <link map> <expected SHA-256> <what it was checked against>
                     <installer path> <report> <installer object> <checked file> <program>
                     [--kit <kit settings>]
                     unsigned
                   | --sign <description> --osslsigncode <path> --openssl <path>
                     --password-file <file> --timeout <seconds> [--timestamp <URL>]
                     (--pkcs12 <key file> | --pkcs11 <module> <key URI in hexadecimal> <certificate file>)

With --kit it writes the release kit beside the program (releasekit.py):
the notices, the bill of materials and SHA256SUMS, all three rewritten
with the program, whose set is whole whenever SHA256SUMS is there.

Its own files beside the program (<program>.partial, <program>.stripped,
the kit's partial files) are removed before it starts, when an earlier run
was stopped, and on every way out it can catch: a failure, SIGINT, SIGTERM
or SIGHUP. A failure also removes the program, the report and the kit
(SHA256SUMS first). When the installer in the linked image is not the one
checked, the linked program and the installer's object
file go too, so that the next build embeds the installer again.
"""
import argparse
import os
import signal
import stat
import sys

import checkembeddedinstaller
import releasekit
import signprogram


class Interrupted(BaseException):
    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


STOPPING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def interrupted(number, frame):
    # The clean-up that follows is not interrupted again.
    for other in STOPPING:
        signal.signal(other, signal.SIG_IGN)
    raise Interrupted(number)


def remove(*paths):
    for path in paths:
        try:
            os.remove(path)
        except FileNotFoundError:
            pass


def signing_settings(arguments):
    parser = argparse.ArgumentParser(prog="finishprogram.py")
    parser.add_argument("--sign", required=True)
    for name in ("--osslsigncode", "--openssl", "--password-file"):
        parser.add_argument(name, required=True)
    parser.add_argument("--timeout", type=int, required=True)
    parser.add_argument("--timestamp", default="")
    key = parser.add_mutually_exclusive_group(required=True)
    key.add_argument("--pkcs12", nargs=1)
    key.add_argument("--pkcs11", nargs=3)
    settings = parser.parse_args(arguments)
    if settings.pkcs11:
        module, key_uri, certificate = settings.pkcs11
        try:
            settings.pkcs11 = [module, bytes.fromhex(key_uri).decode("utf-8"), certificate]
        except ValueError:
            parser.error("the key URI is not given in hexadecimal: " + key_uri)
    return settings


def settle(path, mode):
    """Gives the file its mode and has its bytes on the disk before it is renamed."""
    os.chmod(path, mode)
    with open(path, "rb") as file:
        os.fsync(file.fileno())


def finish(linked, link_map, expected, checked_against, payload, report, program, settings, partial, stripped,
           kit=None, kit_settings=None):
    with open(linked, "rb") as file:
        checked = file.read()
    mode = stat.S_IMODE(os.stat(linked).st_mode)
    size, sha256 = checkembeddedinstaller.check(checked, link_map, expected, checked_against)
    if settings is None:
        with open(partial, "wb") as file:
            file.write(checked)
    else:
        signprogram.sign(settings, linked, checked, partial, stripped)
    settle(partial, mode)
    if kit:
        kit.write(partial, releasekit.kit_texts(kit_settings, link_map, os.path.basename(program), partial, sha256,
                                                settings.osslsigncode if settings else None))
    with open(report, "w", encoding="utf-8") as file:
        file.write("path: %s\nsize: %d\nsha256: %s\n" % (payload, size, sha256))
    if kit:
        kit.replace(partial, remove)
    else:
        os.replace(partial, program)
    return size, sha256


def main(arguments):
    linked, link_map, expected, checked_against, payload, report, installer_object, checked_file, program = \
        arguments[:9]
    arguments = arguments[9:]
    kit = kit_settings = None
    if arguments[:1] == ["--kit"]:
        kit, kit_settings = releasekit.Kit(program), releasekit.read_settings(arguments[1])
        arguments = arguments[2:]
    settings = None if arguments == ["unsigned"] else signing_settings(arguments)
    partial, stripped = program + ".partial", program + ".stripped"
    # Everything the step writes beside the program, the kit's SHA256SUMS
    # first: without it, what is left of a kit is no set.
    made = (kit.finals() if kit else []) + [program, report]
    own = [partial, stripped] + (kit.partials() if kit else [])
    for number in STOPPING:
        signal.signal(number, interrupted)
    try:
        remove(*own)
        size, sha256 = finish(linked, link_map, expected, checked_against, payload, report, program, settings,
                              partial, stripped, kit, kit_settings)
    except checkembeddedinstaller.Refused as error:
        remove(*made, linked, installer_object, checked_file)
        sys.exit("Setup program %s not made: %s\n%s and the installer's object file %s were deleted: the next "
                 "build embeds the installer again." % (program, error, linked, installer_object))
    except releasekit.Refused as error:
        remove(*made)
        sys.exit("Release kit of %s not made, the program and the kit deleted: %s" % (program, error))
    except (signprogram.Refused, OSError, ValueError) as error:
        remove(*made)
        what = "signed" if settings else "made"
        sys.exit("Setup program not %s, %s deleted: %s" % (what, program, error))
    except Interrupted as stop:
        remove(*made, *own)
        signal.signal(stop.number, signal.SIG_DFL)
        print("Setup program not made, stopped by %s: %s deleted" % (stop, program), file=sys.stderr)
        os.kill(os.getpid(), stop.number)
    finally:
        remove(*own)
    print("Embedding installer %s: %d bytes, SHA-256 %s (read back from %s)%s"
          % (payload, size, sha256, os.path.basename(program),
             (", signed" + (" with a timestamp from " + settings.timestamp if settings.timestamp else ""))
             if settings else ""))


if __name__ == "__main__":
    main(sys.argv[1:])
