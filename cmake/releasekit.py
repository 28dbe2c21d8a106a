#!/usr/bin/python3
"""The release kit beside the setup program: THIRD-PARTY-NOTICES.txt, the
bill of materials <program name>.cdx.json (CycloneDX 1.5) and SHA256SUMS
for the program and both of them.

The components named are those whose code the link map shows in the image:
the archive members the link pulled in and the objects it loaded, not the
libraries named on the command line. Each comes from a Debian package
(dpkg-query), whose own copyright file gives the licence text. A file of a
package that no component here describes fails the kit, so the notices name
exactly what the image holds.

The kit is written into partial files first. Replacing the set removes the
old SHA256SUMS first and renames the new one last, so a SHA256SUMS always
describes the files beside it: a set without one is incomplete, and the
build makes it again (see "check" below).

    releasekit.py check <SHA256SUMS> <program> <notices> <bill of materials>
        removes SHA256SUMS and the other files unless every file it names is
        there with its hash, so that the next build writes the whole set again.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import textwrap
import time
import types
import urllib.parse
import uuid

NOTICES = "THIRD-PARTY-NOTICES.txt"
SUMS = "SHA256SUMS"
PARTIAL = ".partial"


class Refused(Exception):
    pass


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


# The link map

def read_link_map(link_map):
    """The files of others whose code the link put into the image: each
    archive with the members it pulled in, each object it loaded whole (with
    no members). The program's own files, named relative to the build
    folder, are left out. And the references that pulled each member in:
    (file of the member, file that referred to it, None for the program's
    own), for the files of others."""
    files, references = {}, []
    in_members = False
    member = None

    def refers(text):
        # "<file>(<member>) (<symbol>)" or "<object> (<symbol>)"; the
        # whole-archive entries name no file.
        match = re.match(r"([^\s(][^(]*?)(?:\([^()]+\))? \(", text)
        if member and match:
            referrer = match.group(1)
            references.append((member, os.path.normpath(referrer) if os.path.isabs(referrer) else None))

    with open(link_map, encoding="utf-8", errors="replace") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("Archive member included to satisfy reference"):
                in_members = True
                continue
            if in_members and re.match(r"(Allocating common symbols|Discarded input sections|Memory Configuration)",
                                       line):
                in_members = False
            if in_members:
                if line[:1].isspace():
                    refers(line.strip())
                    continue
                match = re.match(r"([^\s(][^(]*)\(([^()]+)\)\s*(.*)", line)
                member = None
                if match and os.path.isabs(match.group(1)):
                    member = os.path.normpath(match.group(1))
                    files.setdefault(member, set()).add(match.group(2))
                if match and match.group(3):
                    refers(match.group(3))
                continue
            match = re.fullmatch(r"LOAD (/\S+\.o(bj)?)", line)
            if match:
                files.setdefault(os.path.normpath(match.group(1)), set())
    return files, references


def linked_files(link_map):
    return read_link_map(link_map)[0]


# The components

GCC_EXCEPTION = "GPL-3.0-or-later WITH GCC-exception-3.1"
GCC_NOTE = ("It comes under the GNU General Public License, version 3 or later, with the GCC Runtime Library "
            "Exception, version 3.1: a program compiled by GCC may be conveyed under terms of its maker's "
            "choice, and the exception asks for no notice with it. Its terms are given here for information.")


class Component:
    def __init__(self, name, description, files, licence, note, text, further=None):
        self.name, self.description, self.files = name, description, files
        self.licence, self.note, self.text = licence, note, text
        # What else its notices give: a function of the compiler that gives
        # the heading and the text.
        self.further = further


def gcc_terms(copyright_text):
    """GCC's licensing terms, the list of its runtime libraries under the
    GCC Runtime Library Exception, and the exception, as GCC's copyright
    file states them."""
    def between(start, end, after=0):
        begin = copyright_text.find(start, after)
        finish = copyright_text.find(end, begin) if begin >= 0 else -1
        if finish < 0:
            raise Refused("the GCC copyright file no longer holds %r where it was" % start)
        return copyright_text[begin:finish].strip("\n"), finish

    terms, _ = between("GCC is Copyright", "\nThe libbacktrace library")
    exception, end = between("GCC RUNTIME LIBRARY EXCEPTION", "2. No Weakening of GCC Copyleft.")
    weakening, _ = between("2. No Weakening of GCC Copyleft.", "\n\n\n", end)
    return "%s\n\n%s\n\n%s\n" % (terms, exception, weakening)


def stl_notices(compiler):
    """The permission notices of Hewlett-Packard (1994) and Silicon Graphics
    (1996) in libstdc++'s headers of the STL (bits/stl_vector.h,
    bits/stl_algo.h and others), whose templates the program instantiates.
    They ask to appear in supporting documentation, and Debian's copyright
    file does not hold them: they are read from the compiler's own header."""
    done = subprocess.run((compiler, "-x", "c++", "-M", "-"), input="#include <vector>\n", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    headers = [name for name in done.stdout.replace("\\\n", " ").split() if name.endswith("/bits/stl_vector.h")]
    if done.returncode != 0 or not headers:
        raise Refused("the compiler %s shows no bits/stl_vector.h of its libstdc++:\n%s" % (compiler, done.stderr))
    header = os.path.normpath(headers[0])
    with open(header, encoding="utf-8") as file:
        text = file.read()
    match = re.search(r"/\*\s*\n \*\s*\n( \* Copyright \(c\) 1994\n \* Hewlett-Packard Company\n.*?)\n \*/", text, re.S)
    if not match or "Silicon Graphics Computer Systems, Inc." not in match.group(1):
        raise Refused("%s no longer holds Hewlett-Packard's and Silicon Graphics' notices where it did" % header)
    lines = [re.sub(r"^ \*( |$)", "", line) for line in match.group(1).split("\n")]
    notice = re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip("\n")
    return ("Further notices, from %s and the other headers of the STL in libstdc++, whose templates are "
            "compiled into the program:" % header, notice + "\n")


def dep5_paragraphs(copyright_text):
    if not copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/"):
        raise Refused("the copyright file is not in Debian's machine-readable format")
    paragraphs = []
    for text in re.split(r"\n[ \t]*\n", copyright_text.strip("\n")):
        fields, name = {}, None
        for line in text.split("\n"):
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        paragraphs.append((fields, text))
    return paragraphs


def dep5_terms(prefixes, excluded=()):
    """The paragraphs of a machine-readable copyright file for the files
    under the given source folders ("" for its paragraph of all files), with
    the licence paragraphs they name."""
    def select(copyright_text):
        paragraphs = dep5_paragraphs(copyright_text)
        chosen, licences = [], []
        for fields, text in paragraphs:
            patterns = fields.get("Files", "").split()
            if any(pattern == "*" and "" in prefixes or
                   any(pattern.startswith(prefix) for prefix in prefixes if prefix) and
                   not any(pattern.startswith(other) for other in excluded)
                   for pattern in patterns):
                chosen.append(text)
                licence = fields.get("License", "")
                if "\n" not in licence:
                    licences += re.split(r"\s+(?:and|or)\s+", licence.strip())
        for name in dict.fromkeys(licences):
            for fields, text in paragraphs:
                if "Files" not in fields and fields.get("License", "").split("\n")[0].strip() == name:
                    chosen.append(text)
        if not chosen:
            raise Refused("the copyright file names none of %s" % ", ".join(prefixes))
        return "\n\n".join(chosen) + "\n"
    return select


COMPONENTS = (
    Component("libstdc++", "The GNU C++ standard library", r"libstdc\+\+\.a", GCC_EXCEPTION,
              GCC_NOTE + " Its headers' templates compiled into the program carry the further notices of "
              "Hewlett-Packard and Silicon Graphics, which ask to appear in supporting documentation.",
              gcc_terms, stl_notices),
    Component("libgcc", "GCC's low-level runtime: start-up objects, arithmetic helpers, stack unwinding and "
              "thread-local storage emulation (libgcc, libgcc_eh)", r"libgcc\.a|libgcc_eh\.a|crtbegin\.o|crtend\.o",
              GCC_EXCEPTION, GCC_NOTE, gcc_terms),
    Component("winpthreads", "The MinGW-w64 POSIX threads library, which the C++ library's static-local guards "
              "and the thread-local storage emulation use", r"lib(win)?pthread\.a", "MIT AND BSD-3-Clause",
              "Its licence asks for its notice to go with every copy of the program.",
              dep5_terms(("mingw-w64-libraries/winpthreads/",), ("mingw-w64-libraries/winpthreads/tests_pthread/",))),
    Component("MinGW-w64 runtime", "The MinGW-w64 C runtime: start-up code, the msvcrt.dll and system DLL import "
              "code, and the runtime's helpers", r"crt2\.o|lib(mingw32|mingwex|msvcrt|moldname|kernel32)\.a",
              "ZPL-2.1", "Its licence asks for its notice to go with every copy of the program; parts of it are in "
              "the public domain, and the further notices below come with the parts they name.",
              dep5_terms(("", "mingw-w64-crt/"), ("mingw-w64-crt/profile/",))),
    Component("MinGW-w64 libuuid", "The interface and class identifiers of the Windows SDK's COM interfaces",
              r"libuuid\.a", "ZPL-2.1", "Its licence asks for its notice to go with every copy of the program.",
              dep5_terms(("", "mingw-w64-crt/libsrc/"))),
)


def is_import_code(archive, members):
    """Whether all the members the link took from a system DLL's import
    library are the import code that dlltool makes for it."""
    stem = re.escape(os.path.basename(archive)[:-len(".a")])
    return bool(members) and all(re.fullmatch(r"%s(s\d+|h|t)\.o" % stem, member) for member in members)


def component_of(path, members):
    name = os.path.basename(path)
    for component in COMPONENTS:
        if re.fullmatch(component.files, name):
            return component
    if name.endswith(".a") and is_import_code(path, members):
        return COMPONENTS[3]
    raise Refused("%s is linked into the program (%s), but no component of the notices describes it: "
                  "add it to the components in %s" % (path, ", ".join(sorted(members)) or "loaded whole",
                                                      os.path.basename(__file__)))


def dpkg_query(*arguments):
    done = subprocess.run(("dpkg-query",) + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return done.stdout if done.returncode == 0 else None


def debian_package(path):
    """The Debian package that installed the file, and its version."""
    for name in dict.fromkeys((path, os.path.realpath(path))):
        found = dpkg_query("-S", name)
        if found:
            package = found.splitlines()[0].split(":")[0].split(",")[0].strip()
            version = dpkg_query("-W", "-f=${Version}", package)
            if version:
                return package, version.strip()
    raise Refused("no Debian package holds %s, which is linked into the program" % path)


def debian_purl(package, version):
    return "pkg:deb/debian/%s@%s" % (urllib.parse.quote(package, safe=""), urllib.parse.quote(version, safe=""))


def package_supplier(package):
    """The Debian package's maintainer, who supplied its files, as the bill
    of materials names a supplier."""
    maintainer = (dpkg_query("-W", "-f=${Maintainer}", package) or "").strip()
    match = re.fullmatch(r"(.+?)\s*<([^<>\s]+)>", maintainer)
    if not match:
        raise Refused("the Debian package %s names no maintainer with an address: %r" % (package, maintainer))
    return {"name": match.group(1), "contact": [{"name": match.group(1), "email": match.group(2)}]}


def copyright_text(package):
    path = "/usr/share/doc/%s/copyright" % package
    try:
        with open(path, encoding="utf-8") as file:
            return path, file.read()
    except OSError as error:
        raise Refused("the copyright file of %s cannot be read: %s" % (package, error))


class Linked:
    """A component as linked into this program: its files and the package
    they came from."""

    def __init__(self, component, package, version, compiler):
        self.component, self.package, self.version = component, package, version
        self.files = {}
        self.copyright, text = copyright_text(package)
        try:
            self.text = component.text(text)
        except Refused as error:
            raise Refused("%s: %s" % (self.copyright, error))
        self.further = component.further(compiler) if component.further else None
        self.supplier = package_supplier(package)

    def purl(self):
        return debian_purl(self.package, self.version)


def linked_components(link_map, compiler):
    """The components linked into the program, in the notices' order, and
    what each depends on: the names of the components whose code the link
    took for its code (None names the program itself)."""
    files, references = read_link_map(link_map)
    found = {}
    for path, members in sorted(files.items()):
        component = component_of(path, members)
        package, version = debian_package(path)
        if component.name not in found:
            found[component.name] = Linked(component, package, version, compiler)
        linked = found[component.name]
        if (linked.package, linked.version) != (package, version):
            raise Refused("%s comes from %s %s, other files of %s from %s %s" % (
                path, package, version, component.name, linked.package, linked.version))
        linked.files[path] = members
    names = {path: component_of(path, members).name for path, members in files.items()}
    # Objects loaded whole (the start-up code) the link put in for the program.
    uses = {None: {names[path] for path, members in files.items() if not members}}
    for member, referrer in references:
        uses.setdefault(names.get(referrer), set()).add(names[member])
    order = [component.name for component in COMPONENTS]
    dependencies = {name: sorted(used - {name}, key=order.index) for name, used in uses.items()}
    return [found[component.name] for component in COMPONENTS if component.name in found], dependencies


# The kit's files

class Product:
    """What the kit says about the program and the installer it carries."""

    def __init__(self, program_name, program_version, installer_name, installer_version, maker):
        self.program_name, self.program_version = program_name, program_version
        self.installer_name, self.installer_version, self.maker = installer_name, installer_version, maker


def notices(product, program_file, installer_sha256, components):
    title = "Third-party notices for %s" % program_file
    lines = [title, "=" * len(title), "",
             textwrap.fill("The setup program %s %s holds, besides its own code, the product's installer and "
                           "code of the components below, which the link took from the static libraries of "
                           "its toolchain (Debian's packages named)."
                           % (product.program_name, product.program_version), 76), ""]

    def section(number, heading, fields, body):
        heading = "%d. %s" % (number, heading)
        lines.extend([heading, "-" * len(heading)] + fields + [""] + [textwrap.fill(body[0], 76)] + body[1:]
                     + [""])

    section(1, "%s %s installer" % (product.installer_name, product.installer_version),
            ["Version: %s" % product.installer_version, "SHA-256: %s" % installer_sha256,
             "Licence: its maker's (%s)" % product.maker],
            ["The product's own installer, carried as data and run by the setup program. It comes under the "
             "licence terms of its maker, %s, which it shows and which come with the product." % product.maker])
    for number, linked in enumerate(components, 2):
        component = linked.component
        fields = ["Debian package: %s %s" % (linked.package, linked.version), "Licence: %s" % component.licence]
        for path, members in sorted(linked.files.items()):
            count = " (%d member%s)" % (len(members), "s"[:len(members) - 1]) if members else ""
            fields.append("Linked from: %s%s" % (path, count))
        body = [component.description + ". " + component.note, "",
                "Licence text, from %s:" % linked.copyright, ""]
        body += [("    " + line).rstrip() for line in linked.text.rstrip("\n").split("\n")]
        if linked.further:
            heading, text = linked.further
            body += [""] + textwrap.wrap(heading, 76) + [""]
            body += [("    " + line).rstrip() for line in text.rstrip("\n").split("\n")]
        section(number, component.name, fields, body)
    return "\n".join(lines).rstrip("\n") + "\n"


def tool(path, kind):
    """A tool as the bill of materials names it: with its Debian package's
    version, or, when no package holds it, the version it reports."""
    try:
        package, version = debian_package(path)
    except Refused:
        try:
            done = subprocess.run((path, "--version"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  timeout=60)
            found = re.search(r"\d+(\.\d+)+", done.stdout)
        except (OSError, subprocess.TimeoutExpired):
            found = None
        return {"type": "application", "name": os.path.basename(path),
                "version": found.group(0) if found else "unknown", "description": kind}
    return {"type": "application", "supplier": package_supplier(package), "name": os.path.basename(path),
            "version": version, "description": "%s (Debian package %s)" % (kind, package),
            "purl": debian_purl(package, version)}


def source_commit(source):
    """The commit of the source folder when it is a git checkout of its
    own: its hash, its time (seconds since 1970) and whether the tree had
    uncommitted changes."""
    def git(*arguments):
        try:
            done = subprocess.run(("git", "-C", source) + arguments, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        except OSError:
            return None
        return done.stdout.strip() if done.returncode == 0 else None
    top = git("rev-parse", "--show-toplevel")
    if not top or os.path.realpath(top) != os.path.realpath(source):
        return None
    return (git("rev-parse", "HEAD"), int(git("log", "-1", "--format=%ct", "HEAD")),
            bool(git("status", "--porcelain", "--untracked-files=no")))


def timestamp(commit):
    """The time the bill of materials gives: SOURCE_DATE_EPOCH when it is
    set, else the source commit's, so that the same inputs give the same
    bytes; none without either."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        if not commit:
            return None
        epoch = str(commit[1])
    if not re.fullmatch(r"[0-9]+", epoch):
        raise Refused("SOURCE_DATE_EPOCH is no count of seconds: %r" % epoch)
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch)))


# The name-based serial numbers of the bills of materials are made in this
# namespace of the kit's own, from the program's SHA-256: the same program
# gives the same serial number.
SERIAL_NAMESPACE = uuid.UUID("6f1b3c2e-52d4-4d0a-9a3e-2a8e61c4b7d5")


def serial_number(program_sha256):
    return "urn:uuid:%s" % uuid.uuid5(SERIAL_NAMESPACE, "sha256:" + program_sha256)


def generic_purl(maker, name, version):
    """A package URL of the maker's own for what no package registry holds."""
    def part(text):
        return urllib.parse.quote(re.sub(r"\s+", "-", text.strip().lower()), safe="")
    return "pkg:generic/%s/%s@%s" % (part(maker), part(name), urllib.parse.quote(version, safe=""))


def maker_licence(maker):
    """The SPDX reference to the maker's own licence terms."""
    return "LicenseRef-%s-Licence-Terms" % re.sub(r"[^A-Za-z0-9.]+", "-", maker).strip("-")


def kit_tool(product):
    """The kit's own generator, this file, as the bill of materials names it."""
    return {"type": "application", "supplier": {"name": product.maker}, "name": os.path.basename(__file__),
            "version": product.program_version,
            "description": "The release kit's generator of the setup program's build",
            "hashes": [{"alg": "SHA-256", "content": sha256_of(os.path.abspath(__file__))}]}


def bill_of_materials(product, program_file, program_sha256, installer_sha256, components, dependencies, tools,
                      commit):
    maker = {"name": product.maker}
    licence = [{"expression": maker_licence(product.maker)}]
    main = {"type": "application", "bom-ref": "setup-program", "supplier": maker, "name": product.program_name,
            "version": product.program_version, "description": "The setup program %s" % program_file,
            "hashes": [{"alg": "SHA-256", "content": program_sha256}], "licenses": licence,
            "purl": generic_purl(product.maker, product.program_name, product.program_version)}
    if commit:
        head, _, changed = commit
        main["properties"] = [{"name": "zek:source:commit", "value": head}]
        if changed:
            main["properties"].append({"name": "zek:source:uncommitted-changes", "value": "true"})
    metadata = {}
    stamp = timestamp(commit)
    if stamp:
        metadata["timestamp"] = stamp
    metadata["tools"] = {"components": [kit_tool(product)] + tools}
    metadata["authors"] = [{"name": "The release build of %s" % product.maker}]
    metadata["component"] = main
    metadata["manufacture"] = maker
    metadata["supplier"] = maker
    installer_purl = generic_purl(product.maker, product.installer_name, product.installer_version)
    parts = [{"type": "application", "bom-ref": "installer", "supplier": maker, "publisher": product.maker,
              "name": product.installer_name, "version": product.installer_version,
              "description": "The product's installer, embedded as data",
              "hashes": [{"alg": "SHA-256", "content": installer_sha256}], "licenses": licence,
              "purl": installer_purl + "?checksum=sha256:" + installer_sha256}]
    references = {None: "setup-program"}
    for linked in components:
        references[linked.component.name] = "component:" + linked.component.name
        parts.append({"type": "library", "bom-ref": references[linked.component.name], "supplier": linked.supplier,
                      "name": linked.component.name, "version": linked.version,
                      "description": linked.component.description,
                      "licenses": [{"expression": linked.component.licence}], "purl": linked.purl(),
                      "properties": [{"name": "zek:linked-from", "value": path}
                                     for path in sorted(linked.files)]})
    # Every component has its entry, the leaves an empty one; the program
    # depends on the installer and on what the link took for its own code.
    graph = [{"ref": "setup-program",
              "dependsOn": ["installer"] + [references[name] for name in dependencies.get(None, [])]},
             {"ref": "installer", "dependsOn": []}]
    for linked in components:
        graph.append({"ref": references[linked.component.name],
                      "dependsOn": [references[name] for name in dependencies.get(linked.component.name, [])]})
    bom = {"bomFormat": "CycloneDX", "specVersion": "1.5", "serialNumber": serial_number(program_sha256),
           "version": 1, "metadata": metadata, "components": parts, "dependencies": graph,
           "compositions": [{"aggregate": "complete", "assemblies": ["setup-program"]}]}
    return json.dumps(bom, indent=2, ensure_ascii=False) + "\n"


def sums(entries):
    return "".join("%s  %s\n" % (digest, name) for name, digest in entries)


class Kit:
    """The kit's files beside the program, and their partial files."""

    def __init__(self, program):
        folder = os.path.dirname(os.path.abspath(program))
        self.program = program
        self.notices = os.path.join(folder, NOTICES)
        self.bom = os.path.join(folder, os.path.basename(program)[:-len(".exe")] + ".cdx.json")
        self.sums = os.path.join(folder, SUMS)

    def finals(self):
        """The set's files, SHA256SUMS first: the order to remove them in."""
        return [self.sums, self.notices, self.bom]

    def partials(self):
        return [name + PARTIAL for name in (self.notices, self.bom, self.sums)]

    def write(self, partial_program, texts):
        """Writes the notices, the bill of materials and SHA256SUMS (of them
        and of the partial program, which is to become the program) into
        their partial files, on the disk when it returns."""
        notices_text, bom_text = texts
        entries = [(os.path.basename(self.program), sha256_of(partial_program))]
        for name, text in ((self.notices, notices_text), (self.bom, bom_text)):
            data = text.encode("utf-8")
            entries.append((os.path.basename(name), hashlib.sha256(data).hexdigest()))
            write_synced(name + PARTIAL, data)
        write_synced(self.sums + PARTIAL, sums(entries).encode("ascii"))

    def replace(self, partial_program, remove):
        """Puts the partial files under the final names: the old SHA256SUMS
        goes first, the new one comes last."""
        remove(self.sums)
        sync_folder(self.sums)
        os.replace(self.notices + PARTIAL, self.notices)
        os.replace(self.bom + PARTIAL, self.bom)
        os.replace(partial_program, self.program)
        sync_folder(self.sums)
        os.replace(self.sums + PARTIAL, self.sums)
        sync_folder(self.sums)


def write_synced(path, data):
    with open(path, "wb") as file:
        file.write(data)
        file.flush()
        os.fsync(file.fileno())


def sync_folder(path):
    folder = os.open(os.path.dirname(os.path.abspath(path)), os.O_RDONLY)
    try:
        os.fsync(folder)
    finally:
        os.close(folder)


def read_settings(path):
    """The kit's settings that the build wrote: the names and versions of
    the program and the installer, its maker, the source folder, the
    compiler and the linker."""
    with open(path, encoding="utf-8") as file:
        return types.SimpleNamespace(**json.load(file))


def kit_texts(settings, link_map, program_file, partial_program, installer_sha256, signing_tool):
    """The notices and the bill of materials for the partial program."""
    product = Product(settings.product, settings.product_version, settings.installer_name,
                      settings.installer_version, settings.maker)
    components, dependencies = linked_components(link_map, settings.compiler)
    tools = [tool(settings.compiler, "compiler"), tool(settings.linker, "linker")]
    if signing_tool:
        tools.append(tool(signing_tool, "signing tool"))
    texts = (notices(product, program_file, installer_sha256, components),
             bill_of_materials(product, program_file, sha256_of(partial_program), installer_sha256, components,
                               dependencies, tools, source_commit(settings.source)))
    return texts


def check_set(sums_path, files):
    """Unless SHA256SUMS is there and each file it names is beside it with
    the hash it gives, removes it and the set's other files: what is left of
    an incomplete set goes, also a program that a change of the build's
    settings left behind, and the next build makes the whole set again."""
    folder = os.path.dirname(os.path.abspath(sums_path))
    try:
        with open(sums_path, encoding="ascii") as file:
            entries = [line.rstrip("\n").split("  ", 1) for line in file]
        whole = len(entries) == 3 and all(
            len(entry) == 2 and os.path.exists(os.path.join(folder, entry[1])) and
            sha256_of(os.path.join(folder, entry[1])) == entry[0] for entry in entries)
    except FileNotFoundError:
        whole = False
    except (OSError, ValueError):
        whole = False
    if not whole:
        left = [path for path in [sums_path] + files if os.path.exists(path)]
        if left:
            print("Release kit %s is incomplete or does not match its files: deleted %s, the build makes them "
                  "again" % (sums_path, ", ".join(os.path.basename(path) for path in left)))
        for path in left:
            os.remove(path)


if __name__ == "__main__":
    if sys.argv[1:2] == ["check"] and len(sys.argv) == 6:
        check_set(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
