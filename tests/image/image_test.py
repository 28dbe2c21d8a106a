#!/usr/bin/python3
"""The setup program's image as Windows reads it, read with Python's PE reader:
the header, the imported DLLs and the one resource, the application manifest.

    image_test.py <setup program> <manifest file> <other program carrying the manifest> [signed]

The setup program carries no signature, unless "signed" is given: then it
carries one Authenticode signature, at the end of the file.
"""
import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

SETUP_PROGRAM, MANIFEST_FILE, MANIFEST_CARRIER = sys.argv[1:4]
SIGNED = sys.argv[4:5] == ["signed"]

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"

# (tag, attributes in their order, text, children)
EXPECTED_MANIFEST = (ASM_V1 + "assembly", [("manifestVersion", "1.0")], None, [
    (ASM_V1 + "assemblyIdentity", [("version", "2.2.1.0"), ("processorArchitecture", "X86"),
                                   ("name", "Zekora.FirmwareUpdateTool.Setup"), ("type", "win32")], None, []),
    (ASM_V1 + "description", [], "ZEK Firmware Update Tool 2.2.1 Setup", []),
    (ASM_V3 + "trustInfo", [], None, [
        (ASM_V3 + "security", [], None, [
            (ASM_V3 + "requestedPrivileges", [], None, [
                (ASM_V3 + "requestedExecutionLevel",
                 [("level", "requireAdministrator"), ("uiAccess", "false")], None, []),
            ]),
        ]),
    ]),
    (COMPATIBILITY + "compatibility", [], None, [
        (COMPATIBILITY + "application", [], None, [
            (COMPATIBILITY + "supportedOS", [("Id", guid)], None, [])
            for guid in ("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",   # Windows 10 and 11
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   # Windows 8.1
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   # Windows 8
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}")   # Windows 7
        ]),
    ]),
    (ASM_V1 + "dependency", [], None, [
        (ASM_V1 + "dependentAssembly", [], None, [
            (ASM_V1 + "assemblyIdentity", [("type", "win32"), ("name", "Microsoft.Windows.Common-Controls"),
                                           ("version", "6.0.0.0"), ("processorArchitecture", "*"),
                                           ("publicKeyToken", "6595b64144ccf1df"), ("language", "*")], None, []),
        ]),
    ]),
])

RT_MANIFEST = 24
ENGLISH_UNITED_STATES = 0x409


def shape(element):
    text = (element.text or "").strip() or None
    return (element.tag, list(element.attrib.items()), text, [shape(child) for child in element])


def resources(image):
    """Every resource as (type, name, language, bytes)."""
    found = []
    if not hasattr(image, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in image.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((kind.id, name.id, language.id, image.get_data(data.OffsetToData, data.Size)))
    return found


def data_directory(image, name):
    return image.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY[name]]


class Header(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = pefile.PE(SETUP_PROGRAM)

    def test_is_a_32_bit_x86_gui_program_for_windows_6_1(self):
        header, optional = self.image.FILE_HEADER, self.image.OPTIONAL_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertEqual(optional.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE)
        self.assertTrue(header.IMAGE_FILE_EXECUTABLE_IMAGE)
        self.assertTrue(header.IMAGE_FILE_32BIT_MACHINE)
        self.assertFalse(header.IMAGE_FILE_DLL)
        self.assertEqual(optional.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertEqual((optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion), (6, 1))
        self.assertEqual((optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (6, 1))

    def test_is_relocatable_nx_compatible_and_terminal_server_aware(self):
        optional = self.image.OPTIONAL_HEADER
        self.assertTrue(optional.IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE)
        self.assertTrue(optional.IMAGE_DLLCHARACTERISTICS_NX_COMPAT)
        self.assertTrue(optional.IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE)
        # Dynamic base needs the relocations to be there.
        self.assertFalse(self.image.FILE_HEADER.IMAGE_FILE_RELOCS_STRIPPED)
        self.assertGreater(data_directory(self.image, "IMAGE_DIRECTORY_ENTRY_BASERELOC").Size, 0)
        self.assertTrue(getattr(self.image, "DIRECTORY_ENTRY_BASERELOC", []))

    def test_registers_no_seh_handlers_and_checks_stack_cookies_of_its_own(self):
        # GCC unwinds with DWARF tables: the image claims no SEH handlers, so
        # the loader may refuse any handler that an overwritten stack names.
        self.assertTrue(self.image.OPTIONAL_HEADER.IMAGE_DLLCHARACTERISTICS_NO_SEH)
        load_config = getattr(self.image, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
        self.assertFalse(load_config and load_config.struct.SEHandlerCount)
        # The stripped image keeps no names: the link map beside it shows the
        # stack protector's guard and failure, the program's own, not libssp's.
        link_map = os.path.join(os.path.dirname(SETUP_PROGRAM), "zek_setup_program.map")
        with open(link_map, encoding="utf-8", errors="replace") as file:
            text = file.read()
        for symbol in ("__stack_chk_fail", "__stack_chk_guard"):
            self.assertRegex(text, r"\(stackguard\.cpp\.obj\)\n\s+0x[0-9a-f]+\s+%s\n" % symbol)
        self.assertNotIn("libssp", text)

    def test_carries_a_signature_only_when_signed_and_no_time_stamp(self):
        security = data_directory(self.image, "IMAGE_DIRECTORY_ENTRY_SECURITY")
        if SIGNED:
            # The certificate table's address is a file offset: the signature
            # is the file's last part, one WIN_CERTIFICATE of revision 2 holding
            # PKCS#7 signed data.
            self.assertEqual(security.VirtualAddress + security.Size, len(self.image.__data__))
            length, revision, kind = struct.unpack_from("<IHH", self.image.__data__, security.VirtualAddress)
            self.assertEqual((length, revision, kind), (security.Size, 0x0200, 0x0002))
        else:
            self.assertEqual((security.VirtualAddress, security.Size), (0, 0))
        self.assertEqual(self.image.FILE_HEADER.TimeDateStamp, 0)
        self.assertEqual(data_directory(self.image, "IMAGE_DIRECTORY_ENTRY_DEBUG").Size, 0)

    def test_carries_its_checksum(self):
        self.assertNotEqual(self.image.OPTIONAL_HEADER.CheckSum, 0)
        self.assertTrue(self.image.verify_checksum())

    def test_imports_only_dlls_that_windows_maps_from_its_own_folder(self):
        # Known DLLs: Windows never searches for them, so no DLL of the
        # toolchain (libstdc++, libgcc, libwinpthread) and no other DLL.
        imported = sorted(entry.dll.decode().lower() for entry in self.image.DIRECTORY_ENTRY_IMPORT)
        self.assertEqual(imported, ["kernel32.dll", "msvcrt.dll"])
        self.assertEqual(data_directory(self.image, "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT").Size, 0)
        self.assertEqual(data_directory(self.image, "IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT").Size, 0)


class Manifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resources(pefile.PE(SETUP_PROGRAM))

    def manifest(self):
        self.assertEqual(len(self.resources), 1, [entry[:3] for entry in self.resources])
        return self.resources[0][3]

    def test_is_the_only_resource_manifest_1_in_us_english(self):
        self.assertEqual([entry[:3] for entry in self.resources], [(RT_MANIFEST, 1, ENGLISH_UNITED_STATES)])

    def test_is_the_manifest_file_byte_for_byte(self):
        with open(MANIFEST_FILE, "rb") as file:
            self.assertEqual(self.manifest(), file.read())

    def test_is_standalone_utf8_xml(self):
        self.assertTrue(self.manifest().startswith(b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'))

    def test_holds_exactly_the_expected_elements_and_attributes_in_order(self):
        self.assertEqual(shape(ElementTree.fromstring(self.manifest())), EXPECTED_MANIFEST)

    def test_is_the_one_the_common_controls_test_program_carries(self):
        carried = [entry for entry in resources(pefile.PE(MANIFEST_CARRIER)) if entry[0] == RT_MANIFEST]
        self.assertEqual(carried, self.resources)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
