#!/usr/bin/env python3
"""Reads back the version resource of a Windows program, as an inventory tool
or Explorer's Details tab reads it:
    packaging/windows/read_version.py PROGRAM.exe
prints the fixed part's file and product versions and then each string of
the StringFileInfo tables, one "Name=Value" a line:
    FixedFileVersion=1.2.3.0
    FixedProductVersion=1.2.3.0
    ProductName=ZAMBRIK
    ...
The resource comes out of the program through wrestool (icoutils)."""

import struct
import subprocess
import sys

VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


def read_block(data, offset):
    """One VS_VERSIONINFO-style block at offset: (key, value bytes, value
    length as written, is text, children's bytes, offset of the next)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    # A text value's length counts UTF-16 units, a binary one's bytes.
    value_size = value_length * 2 if is_text else value_length
    value = data[value_start:value_start + value_size]
    children = (value_start + value_size + 3) & ~3
    return key, value, is_text, data[children:end], (end + 3) & ~3


def blocks(data):
    offset = 0
    while offset + 6 <= len(data):
        block = read_block(data, offset)
        yield block[:4]
        offset = block[4]


def version(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: read_version.py PROGRAM.exe")
    data = subprocess.run(
        ["wrestool", "--extract", "--raw", "--type=16", sys.argv[1]],
        check=True, stdout=subprocess.PIPE).stdout
    if not data:
        sys.exit(f"read_version.py: {sys.argv[1]} has no version resource")
    key, fixed, _, children, _ = read_block(data, 0)
    if key != "VS_VERSION_INFO":
        sys.exit(f"read_version.py: the resource starts with {key!r}")
    fields = struct.unpack_from("<13I", fixed)
    if fields[0] != VS_FIXEDFILEINFO_SIGNATURE:
        sys.exit("read_version.py: no VS_FIXEDFILEINFO in the resource")
    print(f"FixedFileVersion={version(fields[2], fields[3])}")
    print(f"FixedProductVersion={version(fields[4], fields[5])}")
    for name, _, _, tables in blocks(children):
        if name != "StringFileInfo":
            continue
        for _, _, _, strings in blocks(tables):
            for key, value, _, _ in blocks(strings):
                print(f"{key}={value.decode('utf-16-le').rstrip(chr(0))}")


if __name__ == "__main__":
    main()
