#!/usr/bin/python3
"""Reads the installer back out of a linked setup program, from the image
itself, and checks it: its SHA-256 must be the expected one. Then reports
what the image embeds. On a mismatch, or when the embedded installer cannot
be found, it deletes the image, so that no later build takes it for checked.

    checkembeddedinstaller.py <image> <link map> <expected SHA-256> <what it was checked against>
                              <installer path> <report>

The expected SHA-256 is given as such or as @<file that holds it>. The image
is stripped: the link map gives the addresses of the embedded bytes
(innerInstallerBytes) and of their count (innerInstallerSize).
"""
import hashlib
import os
import re
import struct
import sys

import pefile


class Refused(Exception):
    pass


def symbol_addresses(link_map, names):
    found = {}
    with open(link_map, encoding="utf-8", errors="replace") as file:
        for line in file:
            # The map names C symbols with or without their leading underscore.
            match = re.fullmatch(r"\s+0x([0-9a-fA-F]+)\s+_?(\S+)\s*", line)
            if match and match.group(2) in names:
                if match.group(2) in found:
                    raise Refused("the link map names %s twice: %s" % (match.group(2), link_map))
                found[match.group(2)] = int(match.group(1), 16)
    missing = [name for name in names if name not in found]
    if missing:
        raise Refused("the link map does not name %s: %s" % (", ".join(missing), link_map))
    return found


def file_bytes(image, address, length):
    """The bytes of the image file at a virtual address, all of them from one
    section's file data."""
    rva = address - image.OPTIONAL_HEADER.ImageBase
    section = image.get_section_by_rva(rva)
    if section is None or rva + length > section.VirtualAddress + section.SizeOfRawData:
        raise Refused("the image holds no %d bytes at 0x%08x" % (length, address))
    offset = section.PointerToRawData + rva - section.VirtualAddress
    return image.__data__[offset:offset + length]


def embedded_installer(image, link_map):
    addresses = symbol_addresses(link_map, ("innerInstallerBytes", "innerInstallerSize"))
    (size,) = struct.unpack("<I", file_bytes(image, addresses["innerInstallerSize"], 4))
    return file_bytes(image, addresses["innerInstallerBytes"], size)


def main(image_path, link_map, expected, checked_against, payload, report):
    if expected.startswith("@"):
        with open(expected[1:], encoding="ascii") as file:
            expected = file.read().strip()
    with open(image_path, "rb") as file:
        image = pefile.PE(data=file.read(), fast_load=True)
    installer = embedded_installer(image, link_map)
    embedded = hashlib.sha256(installer).hexdigest()
    if embedded != expected.lower():
        raise Refused("the installer embedded in it is not the one checked:\n"
                      "  embedded SHA-256:            %s\n"
                      "  %-28s %s" % (embedded, checked_against + ":", expected.lower()))
    with open(report, "w", encoding="utf-8") as file:
        file.write("path: %s\nsize: %d\nsha256: %s\n" % (payload, len(installer), embedded))
    print("Embedding installer %s: %d bytes, SHA-256 %s (read back from %s)"
          % (payload, len(installer), embedded, os.path.basename(image_path)))


if __name__ == "__main__":
    image_path, link_map, expected, checked_against, payload, report = sys.argv[1:7]
    try:
        main(image_path, link_map, expected, checked_against, payload, report)
    except (Refused, pefile.PEFormatError, OSError) as error:
        for path in (image_path, report):
            if os.path.exists(path):
                os.remove(path)
        sys.exit("Setup program %s deleted: %s" % (image_path, error))
