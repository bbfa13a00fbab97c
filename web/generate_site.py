#!/usr/bin/env python3
"""Writes the two files of the web page that the build makes from others:
    web/generate_site.py page PAGE.js ERROR_CODES.def OUTPUT.js
        page.js with the English meaning of each report text, taken from
        the error list (errors/error_codes.def), in place of its empty
        MEANINGS list
    web/generate_site.py worker SW.js VERSION OUTPUT.js FILE...
        the service worker with its cache named by the version and by the
        contents of the files it keeps offline
    web/generate_site.py manual MANDOC.html OUTPUT.html
        the manual as mandoc writes it in HTML, with the language of its
        text, and its head, text and foot as the page's landmarks

The same inputs give the same bytes."""

import hashlib
import json
import os
import re
import sys

# A C string literal's pieces, one after another ("\x9A" "berlauf").
STRINGS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'
CODE_ROW = re.compile(r'^ZAMBRIK_ERROR_CODE\((\w+), (\w+), ' + STRINGS + r'\)',
                      re.M)
FILE_ROW = re.compile(r'^ZAMBRIK_FILE_ERROR_CODE\((\w+), ' + STRINGS + r'\)',
                      re.M)
MEANING_ROW = re.compile(r'^ZAMBRIK_ERROR_MEANING\((\w+), ' + STRINGS + r'\)',
                         re.M)
ESCAPES = {'r': b'\r', 'n': b'\n', '\\': b'\\', '"': b'"'}


def c_string(literals):
    """The bytes of adjacent C string literals, in code page 437, as text."""
    data = bytearray()
    for piece in re.findall(r'"((?:[^"\\]|\\.)*)"', literals):
        i = 0
        while i < len(piece):
            if piece[i] != '\\':
                data += piece[i].encode('ascii')
                i += 1
            elif piece[i + 1] == 'x':
                digits = re.match(r'[0-9A-Fa-f]+', piece[i + 2:]).group()
                data.append(int(digits, 16))
                i += 2 + len(digits)
            else:
                data += ESCAPES[piece[i + 1]]
                i += 2
    return data.decode('cp437')


def meanings(definitions):
    """[German text, English meaning] of every report that has one; fails
    when a meaning names no code, or a reported failure has none."""
    texts = {}
    classes = {}
    for name, code, literals in CODE_ROW.findall(definitions):
        texts[name] = c_string(literals)
        classes[name] = int(code, 0) >> 8
    for name, literals in FILE_ROW.findall(definitions):
        texts[name] = c_string(literals)
        classes[name] = 0
    pairs = []
    explained = set()
    for name, literals in MEANING_ROW.findall(definitions):
        if name not in texts:
            sys.exit(f'error_codes.def: a meaning for {name}, which is no code')
        explained.add(name)
        pairs.append([texts[name], c_string(literals)])
    # Every failure the report names: the numbered ones, those without a
    # number, and the start-up failures.
    missing = [name for name, high in classes.items()
               if high in (0x00, 0x90, 0x98) and name not in explained]
    if missing:
        sys.exit('error_codes.def: no English meaning for ' + ', '.join(missing))
    return pairs


def write(path, text):
    with open(path, 'w', encoding='utf-8', newline='\n') as out:
        out.write(text)


def page(source, definitions, output):
    with open(source, encoding='utf-8') as f:
        script = f.read()
    with open(definitions, encoding='latin-1') as f:
        pairs = meanings(f.read())
    empty = 'const MEANINGS = [];'
    if script.count(empty) != 1:
        sys.exit(f'{source}: no one line "{empty}" to fill')
    filled = 'const MEANINGS = ' + json.dumps(pairs, ensure_ascii=False) + ';'
    write(output, script.replace(empty, filled))


def worker(source, version, output, files):
    digest = hashlib.sha256()
    for path in files:
        digest.update(os.path.basename(path).encode() + b'\0')
        with open(path, 'rb') as f:
            digest.update(f.read())
    with open(source, encoding='utf-8') as f:
        script = f.read()
    name = f"zambrik-{version}-{digest.hexdigest()[:16]}"
    if script.count('@CACHE_NAME@') != 1:
        sys.exit(f'{source}: no one @CACHE_NAME@ to fill')
    write(output, script.replace('@CACHE_NAME@', name))


def manual(source, output):
    with open(source, encoding='utf-8') as f:
        html = f.read()
    edits = [('<html>', '<html lang="en">'),
             ('<body>\n<table class="head">', '<body>\n<header>\n<table class="head">'),
             ('</table>\n<div class="manual-text">',
              '</table>\n</header>\n<main>\n<div class="manual-text">'),
             ('</div>\n<table class="foot">',
              '</div>\n</main>\n<footer>\n<table class="foot">'),
             ('</table>\n</body>', '</table>\n</footer>\n</body>')]
    for old, new in edits:
        if html.count(old) != 1:
            sys.exit(f'{source}: not one "{old}" as mandoc writes it')
        html = html.replace(old, new)
    write(output, html)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == 'page':
        page(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == 'manual':
        manual(*sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == 'worker':
        worker(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
