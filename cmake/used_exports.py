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
import mmap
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
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    try:
        if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
            raise SystemExit(f"{path}: not a 64-bit little-endian ELF object")
        (shoff,) = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
        if shnum == 0:  # more sections than fit: the count is in section 0
            (shnum,) = struct.unpack_from("<Q", data, shoff + 0x20)

        def section(index):
            # sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, ...
            return struct.unpack_from("<IIQQQQII", data, shoff + index * shentsize)

        for index in range(shnum):
            _, kind, _, _, offset, size, link, first_global = section(index)
            if kind != SHT_SYMTAB:
                continue
            strings = section(link)[4]
            for entry in range(first_global, size // 24):
                name, info, other, shndx = struct.unpack_from("<IBBH", data, offset + entry * 24)
                if info >> 4 == STB_LOCAL:
                    continue
                end = data.find(b"\0", strings + name)
                yield (
                    data[strings + name : end].decode(),
                    shndx != SHN_UNDEF,
                    (other & 3) not in (STV_HIDDEN, STV_INTERNAL),
                )
    finally:
        data.close()


def objects(list_file):
    with open(list_file) as f:
        return [line.strip() for line in f if line.strip()]


def main(output, library_list, users_list):
    exportable = set()
    for path in objects(library_list):
        exportable.update(name for name, defined, visible in symbols(path) if defined and visible)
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
