#!/usr/bin/env python3
"""Writes the linker version script of a shared library that exports only what its users name.

    used_exports.py OUTPUT LIBRARY_OBJECTS USERS_OBJECTS

LIBRARY_OBJECTS and USERS_OBJECTS are files listing object files, one a line: the library's own
objects, and those of everything that links it. A symbol stays exported when the library defines
it with default visibility and a user's object names it: as undefined (a call, a vtable or
typeinfo of a base class, data it reads), or by a definition of its own with default visibility
(an inline function's static variable, a template's static member, a typeinfo: one copy in the
process, as before, rather than one inside the library and one outside). Everything else binds
inside the library at link time.

OUTPUT is rewritten only when its content changes, so that a user edited without naming a new
symbol does not relink the library.
"""
import os
import struct
import sys

STB_LOCAL = 0
SHN_UNDEF = 0
SHT_SYMTAB = 2
STV_HIDDEN = 2
STV_INTERNAL = 1


def symbols(path):
    """Yields (name, defined, default_visibility) of each global, weak or unique symbol."""
    fd = os.open(path, os.O_RDONLY)
    try:
        header = os.pread(fd, 64, 0)
        if header[:4] != b"\x7fELF" or header[4] != 2 or header[5] != 1:
            raise SystemExit(f"{path}: not a 64-bit little-endian ELF object")
        (shoff,) = struct.unpack_from("<Q", header, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", header, 0x3A)
        if shnum == 0:  # more sections than fit: the count is in section 0
            (shnum,) = struct.unpack_from("<Q", os.pread(fd, 64, shoff), 0x20)
        table = os.pread(fd, shnum * shentsize, shoff)

        def section(index):
            # sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, ...
            return struct.unpack_from("<IIQQQQII", table, index * shentsize)

        # Objects built with a section per function have tens of thousands of sections.
        kinds = [kind for (kind,) in struct.iter_unpack(f"<4xI{shentsize - 8}x", table)]
        for index in (i for i, kind in enumerate(kinds) if kind == SHT_SYMTAB):
            _, _, _, _, offset, size, link, first_global = section(index)
            _, _, _, _, strings_offset, strings_size, _, _ = section(link)
            strings = os.pread(fd, strings_size, strings_offset)
            entries = os.pread(fd, size - first_global * 24, offset + first_global * 24)
            for name, info, other, shndx, _, _ in struct.iter_unpack("<IBBHQQ", entries):
                if info >> 4 == STB_LOCAL:
                    continue
                yield (
                    strings[name : strings.index(b"\0", name)].decode(),
                    shndx != SHN_UNDEF,
                    (other & 3) not in (STV_HIDDEN, STV_INTERNAL),
                )
    finally:
        os.close(fd)


def objects(list_file):
    with open(list_file) as f:
        return [line.strip() for line in f if line.strip()]


def main(output, library_list, users_list):
    # The linker gives a symbol the narrowest visibility any of its definitions has.
    exportable, hidden = set(), set()
    for path in objects(library_list):
        for name, defined, visible in symbols(path):
            if defined:
                (exportable if visible else hidden).add(name)
    exportable -= hidden
    named = set()
    for path in objects(users_list):
        named.update(name for name, defined, visible in symbols(path) if not defined or visible)
    used = sorted(exportable & named)

    lines = ["/* Written by cmake/used_exports.py from the objects of the library and its users. */", "{"]
    if used:
        lines.append("  global:")
        lines.extend(f'    "{name}";' for name in used)
    lines += ["  local: *;", "};", ""]
    text = "\n".join(lines)
    try:
        with open(output) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(output + ".tmp", "w") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
