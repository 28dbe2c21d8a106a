"""Reads the installer back out of a linked setup program, from the image
itself, and checks it: its SHA-256 must be the expected one, given as such
or as @<file that holds it>. The image is stripped: the link map gives the
addresses of the embedded bytes (innerInstallerBytes) and of their count
(innerInstallerSize). Used by finishprogram.py.
"""
import hashlib
import re
import struct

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


def check(image_bytes, link_map, expected, checked_against):
    """The installer's size and SHA-256, read out of the linked image;
    Refused unless its SHA-256 is the expected one."""
    if expected.startswith("@"):
        with open(expected[1:], encoding="ascii") as file:
            expected = file.read().strip()
    try:
        image = pefile.PE(data=image_bytes, fast_load=True)
    except pefile.PEFormatError as error:
        raise Refused("it is no Windows image: %s" % error)
    installer = embedded_installer(image, link_map)
    embedded = hashlib.sha256(installer).hexdigest()
    if embedded != expected.lower():
        raise Refused("the installer embedded in it is not the one checked:\n"
                      "  embedded SHA-256:            %s\n"
                      "  %-28s %s" % (embedded, checked_against + ":", expected.lower()))
    return len(installer), embedded
