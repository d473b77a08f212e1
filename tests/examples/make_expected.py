#!/usr/bin/env python3
"""Build the golden end-to-end cases of the example programs from peers.

For every program examples/<name>.asm this script writes two cases:

  tests/golden/cases/example_<name>_listing   ravlin <name>.asm -f -s
      full listing with the symbol table, Motorola S-records;
  tests/golden/cases/example_<name>_intel     ravlin <name>.asm -i
      Intel HEX records and an empty listing (no -f, and no line in error).

Each case names its example source in an `inputs` file (a path from the
repository root, examples/<name>.asm) rather than holding a copy; the golden
runner copies the file in beside the case.  Run the script again after
changing an example, or its cases test the new source against the old
expectations.

None of the expected text comes from ravlin.  The script reads the source
statement by statement the way ravlin reads it (label field, mnemonic,
operands, the number notations and strings of its source language), and
translates every statement for two other Z80 assemblers: Pasmo and z80asm.
Each translated statement is framed by a label before it and one after it,
so the peers report the address where each line starts and ends; their
object code gives the bytes of each line, and their symbol tables give the
values of the labels, of the EQU names and of the END operand.  The two
peers must agree on every address, byte and value, or the script stops
without writing anything.

From those facts it renders what ravlin must write, following ravlin's
output rules:

  listing   every line except PAGE and TITLE, as
            "AAAA " + six fields " XX" or "   " + " " + ("+" for more than
            six bytes, else " ") + line number in 5 columns + "  " + the
            source line; the address is the location counter at the start
            of the line, the value for EQU, the new address for ORG and the
            operand for END.  Pages of 57 lines (p=60), a new page after
            PAGE, each page opened by "TALVERIN Z80 ASSEMBLER: ", the title
            in a field of 46 characters (w=80), "PAGE: n" and an empty
            line, and a form feed before every page but the first.  The
            symbol table starts a page with "SYMBOL TABLE:" and an empty
            line; entries "NAME    -VVVV" (names of more than 8 characters
            in a 24-character field), separated by three blanks, a new line
            whenever the next entry would reach column 80.
  objects   records of up to 32 bytes counted from the last address set; a
            new record at every ORG, every DS and at an END with an operand;
            S1 records with the ones' complement checksum and the end record
            S9030000FC, or Intel type 00 records with the two's complement
            checksum and :00000001FF.

When srec_cat (srecord) is installed, the rendered object files are read
back with it as a check of the record syntax and checksums.

The peers are needed only to regenerate the cases; the test suite reads the
committed files.  Standard library only.  From the repository root:

    python3 tests/examples/make_expected.py           write the cases
    python3 tests/examples/make_expected.py --check   compare, write nothing
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES_DIR = os.path.join(ROOT, "examples")
CASES_DIR = os.path.join(ROOT, "tests", "golden", "cases")
REGEN_COMMAND = "python3 tests/examples/make_expected.py"

PASMO = "pasmo"
Z80ASM = "z80asm"
SREC_CAT = "srec_cat"

PAGE_LENGTH = 59            # p=60, the default
PAGE_WIDTH = 80             # w=80, the default
STDERR_OK = b"Pass 1... Pass 2... 0 error(s).\n"

# ---------------------------------------------------------------------------
# ravlin's source language, as far as the examples need it
# ---------------------------------------------------------------------------

LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
NAME_START = set(".:?_" + LETTERS)
NAME_CHAR = NAME_START | set("0123456789")
HEX_DIGITS = set("0123456789ABCDEFabcdef")

REGISTERS = {"A", "AF", "B", "BC", "C", "D", "DE", "E", "H", "HL", "I", "IX",
             "IY", "L", "M", "NC", "NZ", "P", "PE", "PO", "R", "SP", "Z"}

DIRECTIVES = {
    "DB": "DB", "FCB": "DB", "DS": "DS", "RMB": "DS", "DW": "DW",
    "FDB": "DW", "DRW": "DRW", "RDB": "DRW", "FCC": "FCC", "STR": "FCC",
    "FCCH": "FCCH", "STRH": "FCCH", "FCCZ": "FCCZ", "STRZ": "FCCZ",
    "END": "END", "EQU": "EQU", "ORG": "ORG", "PAGE": "PAGE",
    "TITLE": "TITLE",
}


class SourceError(Exception):
    """A line that this script cannot translate faithfully."""


def convert_number(text, radix):
    value = 0
    for ch in text:
        up = ch.upper()
        if up not in HEX_DIGITS or int(up, 16) >= radix:
            raise SourceError("%r is not a number in radix %d" % (text, radix))
        value = (value * radix + int(up, 16)) & 0xFFFF
    return value


def number_with_suffix(text):
    """A number that begins with a digit: the last character picks the radix."""
    last = text[-1].upper()
    radix = {"B": 2, "D": 10, "T": 10, "H": 16, "O": 8, "Q": 8}.get(last)
    if radix is None:
        return convert_number(text, 10)
    return convert_number(text[:-1], radix)


def string_value(text):
    if not text:
        return 0
    if len(text) == 1:
        return ord(text)
    return (ord(text[0]) * 256 + ord(text[1])) & 0xFFFF


def read_run(text, i):
    j = i
    while j < len(text) and text[j] in NAME_CHAR:
        j += 1
    return text[i:j], j


def tokenize(code):
    """Tokens of an operand field: (kind, value) with kind one of 'num',
    'str', 'here', 'name', 'reg', 'op', 'comma'."""
    tokens = []
    i = 0
    while i < len(code):
        c = code[i]
        if c in " \t":
            i += 1
        elif c == ",":
            tokens.append(("comma", ","))
            i += 1
        elif c in "'\"":
            j = code.find(c, i + 1)
            if j < 0:
                raise SourceError("string without its closing quote")
            tokens.append(("str", code[i + 1:j]))
            i = j + 1
        elif c.isdigit():
            run, i = read_run(code, i)
            tokens.append(("num", number_with_suffix(run)))
        elif c == "$":
            if i + 1 < len(code) and code[i + 1] in HEX_DIGITS:
                run, i = read_run(code, i + 1)
                tokens.append(("num", convert_number(run, 16)))
            else:
                tokens.append(("here", "$"))
                i += 1
        elif c in "%@":
            j = i + 1
            while j < len(code) and code[j] in " \t":
                j += 1
            run, i = read_run(code, j)
            tokens.append(("num", convert_number(run, 2 if c == "%" else 8)))
        elif c in NAME_START:
            run, i = read_run(code, i)
            name = run.upper()
            if name == "AF" and i < len(code) and code[i] == "'":
                tokens.append(("reg", "AF'"))
                i += 1
            elif name in REGISTERS:
                tokens.append(("reg", name))
            else:
                tokens.append(("name", name))
        elif c in "+-*/()":
            tokens.append(("op", c))
            i += 1
        else:
            # Comparisons, shifts, the byte operators and the bitwise ones
            # bind differently in ravlin and in the peers: not translated.
            raise SourceError("operator %r is not translated" % c)
    # '*' where an operand begins is ravlin's location counter, which the
    # peers would read as a syntax error or as something else.
    previous = None
    for kind, value in tokens:
        if kind == "op" and value == "*" and (
                previous is None or previous[0] in ("op", "comma")
                and previous[1] != ")"):
            raise SourceError("'*' as the location counter is not translated")
        previous = (kind, value)
    return tokens


def split_items(tokens):
    items, current = [], []
    for token in tokens:
        if token[0] == "comma":
            items.append(current)
            current = []
        else:
            current.append(token)
    items.append(current)
    return items


class Statement:
    """One source line, read the way ravlin reads it."""

    def __init__(self, number, raw):
        self.number = number        # 1-based line number
        self.raw = raw              # bytes of the line, without its newline
        self.label = ""             # folded to upper case
        self.mnemonic = ""          # upper case
        self.kind = None            # a DIRECTIVES value, "INSN" or None
        self.code = ""              # operand field, comment removed
        self.delimited = None       # FCC family: the characters of the string
        self.title = None           # TITLE: the new title
        self.tokens = []
        self.parse()

    def parse(self):
        text = self.raw.decode("ascii")
        if any((ord(c) < 32 and c != "\t") or ord(c) > 126 for c in text):
            raise SourceError("control characters are not translated")
        if text.startswith("*") or text.startswith(";") or not text.strip():
            return
        i = 0
        if text[0] in NAME_START:
            run, i = read_run(text, 0)
            if run.endswith(":"):
                run = run[:-1]
            self.label = run.upper()
            if self.label in REGISTERS or not self.label:
                raise SourceError("improper label %r" % run)
        elif text[0] not in " \t":
            raise SourceError("improper label field")
        while i < len(text) and text[i] in " \t":
            i += 1
        if i == len(text) or text[i] == ";":
            return
        if text[i] not in NAME_START:
            raise SourceError("mnemonic field does not begin like a name")
        run, i = read_run(text, i)
        self.mnemonic = run.upper()
        self.kind = DIRECTIVES.get(self.mnemonic, "INSN")
        rest = text[i:]
        if self.kind in ("FCC", "FCCH", "FCCZ"):
            body = rest.lstrip(" \t")
            if not body or body[0] == ";":
                raise SourceError("delimited string without its delimiter")
            end = body.find(body[0], 1)
            semicolon = body.find(";", 1)
            if end < 0 or 0 <= semicolon < end:
                raise SourceError("delimited string not closed on its line")
            self.delimited = body[1:end]
            tail = body[end + 1:]
            if tail.split(";")[0].strip():
                raise SourceError("text after the string")
            return
        self.code = self.strip_comment(rest)
        if self.kind == "PAGE":
            if self.code.strip():
                raise SourceError("PAGE takes no operand")
            return
        if self.kind == "TITLE":
            body = self.code.strip()
            if not body:
                self.title = ""
            elif body[0] in "'\"" and body.endswith(body[0]) and len(body) > 1 \
                    and body[0] not in body[1:-1]:
                self.title = body[1:-1]
            else:
                raise SourceError("TITLE operand is not one string")
            return
        self.tokens = tokenize(self.code)
        if self.kind in ("DB", "DW", "DRW") and not split_items(self.tokens)[-1]:
            # An empty item before a comma is 0, but one at the end of the
            # list (or an empty list) is an error in ravlin.
            raise SourceError("data list ends without an item")
        if self.kind in ("DS", "EQU", "ORG") and not self.tokens:
            raise SourceError("%s without its operand" % self.kind)

    @staticmethod
    def strip_comment(rest):
        quote = None
        i = 0
        while i < len(rest):
            c = rest[i]
            if quote:
                if c == quote:
                    quote = None
            elif c == ";":
                return rest[:i]
            elif c in "'\"":
                # AF' of EX AF,AF' is a register name, not a string.
                if c == "'" and rest[:i].upper().endswith("AF") and \
                        (i < 3 or rest[i - 3] in " ,\t"):
                    pass
                else:
                    quote = c
            i += 1
        return rest

    def data_bytes_of_strings(self):
        """FCC family: the bytes ravlin stores for the delimited string."""
        data = [ord(c) for c in self.delimited]
        if self.kind == "FCCH" and data:
            data[-1] |= 0x80
        if self.kind == "FCCZ":
            data.append(0)
        return data


def read_source(path):
    with open(path, "rb") as f:
        content = f.read()
    pieces = content.split(b"\n")
    if pieces and pieces[-1] == b"":
        pieces.pop()
    statements = []
    for number, raw in enumerate(pieces, start=1):
        try:
            st = Statement(number, raw)
        except SourceError as e:
            raise SourceError("%s line %d: %s" % (os.path.basename(path),
                                                  number, e))
        statements.append(st)
        if st.kind == "END":
            break                  # nothing after END is read
    return statements


# ---------------------------------------------------------------------------
# Translation for the peers
# ---------------------------------------------------------------------------

class Dialect:
    def __init__(self, name, equ, drw):
        self.name = name
        self.equ = equ              # format for NAME EQU value
        self.drw = drw              # format of one DRW item from its text


PASMO_DIALECT = Dialect("pasmo", "%s EQU %s", "HIGH (%s),LOW (%s)")
Z80ASM_DIALECT = Dialect("z80asm", "%s: equ %s", "(%s)/256,(%s)&255")


def check_names(statements):
    """Every name used is defined; names in EQU, ORG and DS operands are
    defined on an earlier line (ravlin takes a later one as a phase error)."""
    defined_at = {}
    for st in statements:
        if st.label and st.label not in defined_at:
            defined_at[st.label] = st.number
    for st in statements:
        for kind, value in st.tokens:
            if kind != "name":
                continue
            if value not in defined_at:
                raise SourceError("line %d: %s is not defined"
                                  % (st.number, value))
            if st.kind in ("EQU", "ORG", "DS") and \
                    defined_at[value] >= st.number:
                raise SourceError("line %d: %s is defined further down"
                                  % (st.number, value))
    seen = set()
    for st in statements:
        if st.label:
            if st.label in seen:
                raise SourceError("line %d: %s defined twice"
                                  % (st.number, st.label))
            seen.add(st.label)
    return sorted(seen)


def peer_names(names):
    """Neutral peer names: no clash with a peer's keywords, no '.' or '?'."""
    return {name: "S%04d" % i for i, name in enumerate(names, start=1)}


def render_tokens(tokens, names):
    out = []
    for kind, value in tokens:
        if kind == "num":
            out.append(str(value))
        elif kind == "str":
            out.append(str(string_value(value)))
        elif kind == "name":
            out.append(names[value])
        elif kind == "comma":
            out.append(",")
        else:
            out.append(value)
    return "".join(out)


def translate(statements, names, dialect):
    lines = []

    def put(text):
        lines.append(text)

    for st in statements:
        n = st.number
        put("L%05d:" % n)
        label = names.get(st.label)
        kind = st.kind
        if kind is None or kind in ("PAGE", "TITLE"):
            if label:
                put(label + ":")
        elif kind == "EQU":
            put(dialect.equ % (label, render_tokens(st.tokens, names)))
        elif kind == "ORG":
            put("\tORG %s" % render_tokens(st.tokens, names))
            if label:
                put(label + ":")
        elif kind == "END":
            if label:
                put(label + ":")
            if st.tokens:
                put(dialect.equ % ("V%05d" % n,
                                   render_tokens(st.tokens, names)))
        else:
            prefix = label + ":" if label else ""
            if kind == "DS":
                put("%s\tDS %s" % (prefix, render_tokens(st.tokens, names)))
            elif kind in ("FCC", "FCCH", "FCCZ"):
                data = st.data_bytes_of_strings()
                put(prefix + ("\tDB " + ",".join(map(str, data))
                              if data else ""))
            elif kind in ("DB", "DW", "DRW"):
                items = []
                for item in split_items(st.tokens):
                    if not item:
                        items.append("0")
                    elif kind == "DB" and len(item) == 1 and item[0][0] == "str":
                        items.extend(str(ord(c)) for c in item[0][1])
                    elif kind == "DRW":
                        text = render_tokens(item, names)
                        items.append(dialect.drw % (text, text))
                    else:
                        items.append(render_tokens(item, names))
                directive = "DW" if kind == "DW" else "DB"
                if items:
                    put("%s\t%s %s" % (prefix, directive, ",".join(items)))
                else:
                    put(prefix)
            else:
                operands = render_tokens(st.tokens, names)
                put("%s\t%s %s" % (prefix, st.mnemonic, operands))
        put("E%05d:" % n)
    put("\tEND")
    return "\n".join(lines) + "\n"


def run(cmd, cwd):
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise SystemExit("%s failed (status %d):\n%s%s" % (
            " ".join(cmd), proc.returncode, proc.stdout.decode(),
            proc.stderr.decode()))
    return proc.stdout.decode() + proc.stderr.decode()


def peer_versions(work):
    out = subprocess.run([PASMO], cwd=work, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT).stdout.decode()
    m = re.search(r"Pasmo v\. (\S+)", out)
    pasmo = "Pasmo " + (m.group(1) if m else "?")
    out = subprocess.run([Z80ASM, "--version"], cwd=work,
                         stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT).stdout.decode()
    m = re.search(r"version (\S+)", out)
    z80asm = "z80asm " + (m.group(1) if m else "?")
    return pasmo, z80asm


def parse_intel(text, where):
    """Sparse memory {address: byte} from Intel HEX, checksums verified."""
    memory = {}
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if not line.startswith(":"):
            raise SystemExit("%s: not an Intel HEX line: %r" % (where, line))
        raw = bytes.fromhex(line[1:])
        if sum(raw) & 0xFF:
            raise SystemExit("%s: bad checksum: %r" % (where, line))
        count, address, rtype = raw[0], raw[1] * 256 + raw[2], raw[3]
        if rtype == 0:
            for k in range(count):
                a = (address + k) & 0xFFFF
                if a in memory:
                    raise SystemExit("%s: address %04X written twice"
                                     % (where, a))
                memory[a] = raw[4 + k]
        elif rtype == 1:
            break
    return memory


def peer_pasmo(source, work):
    with open(os.path.join(work, "p.asm"), "w") as f:
        f.write(source)
    run([PASMO, "--hex", "p.asm", "p.hex", "p.sym"], work)
    values = {}
    with open(os.path.join(work, "p.sym")) as f:
        for line in f:
            m = re.match(r"^(\S+)\s+EQU\s+([0-9A-F]+)H\s*$", line)
            if m:
                values[m.group(1)] = int(m.group(2), 16)
    with open(os.path.join(work, "p.hex")) as f:
        memory = parse_intel(f.read(), "pasmo")
    return values, lambda start, stop, offset: [
        memory[a] for a in range(start, stop)]


def peer_z80asm(source, work):
    with open(os.path.join(work, "z.asm"), "w") as f:
        f.write(source)
    run([Z80ASM, "-o", "z.bin", "-Lz.lab", "z.asm"], work)
    values = {}
    with open(os.path.join(work, "z.lab")) as f:
        for line in f:
            m = re.match(r"^(\S+):\s+equ\s+\$([0-9a-fA-F]+)\s*$", line)
            if m:
                values[m.group(1)] = int(m.group(2), 16)
    with open(os.path.join(work, "z.bin"), "rb") as f:
        image = f.read()
    # z80asm writes the bytes one after the other, whatever the ORGs say.
    return values, lambda start, stop, offset: list(
        image[offset:offset + stop - start])


class Facts:
    """What the peers say about each line."""

    def __init__(self):
        self.address = {}          # line: address shown in the listing
        self.code = {}             # line: bytes
        self.set_address = {}      # line: address handed to the object file
        self.symbols = {}          # name: value


def collect(statements, names, values, fetch):
    facts = Facts()
    offset = 0
    for st in statements:
        n = st.number
        start, stop = values["L%05d" % n], values["E%05d" % n]
        facts.address[n] = start
        facts.code[n] = []
        if st.kind == "EQU":
            facts.address[n] = values[names[st.label]]
        elif st.kind == "ORG":
            facts.address[n] = stop
            facts.set_address[n] = stop
        elif st.kind == "DS":
            facts.set_address[n] = stop
            offset += stop - start
        elif st.kind == "END":
            if st.tokens:
                facts.address[n] = values["V%05d" % n]
                facts.set_address[n] = facts.address[n]
        elif stop != start:
            if stop < start:
                raise SystemExit("line %d: code runs past FFFF" % n)
            facts.code[n] = fetch(start, stop, offset)
            offset += stop - start
    for name, peer in names.items():
        facts.symbols[name] = values[peer]
    return facts


def compare_facts(statements, a, b, names_ab):
    problems = []
    for st in statements:
        n = st.number
        for what in ("address", "code", "set_address"):
            x, y = getattr(a, what).get(n), getattr(b, what).get(n)
            if x != y:
                problems.append("line %d (%s): %s %s, %s %s" % (
                    n, what, names_ab[0], x, names_ab[1], y))
    for name in a.symbols:
        if a.symbols[name] != b.symbols[name]:
            problems.append("symbol %s: %s %04X, %s %04X" % (
                name, names_ab[0], a.symbols[name], names_ab[1],
                b.symbols[name]))
    return problems


# ---------------------------------------------------------------------------
# ravlin's output, rendered from the facts
# ---------------------------------------------------------------------------

class ListingWriter:
    def __init__(self, page_length=PAGE_LENGTH, page_width=PAGE_WIDTH):
        self.page_length = page_length
        self.page_width = page_width
        self.lines_left = 59
        self.page_number = 0
        self.new_page_pending = True
        self.title = ""
        self.out = bytearray()

    def page_check(self):
        if self.page_length != 0:
            self.lines_left = (self.lines_left - 1) & 0xFFFF
            if self.lines_left == 0:
                self.new_page_pending = True
        if not self.new_page_pending:
            return
        self.new_page_pending = False
        self.lines_left = (self.page_length - 2) & 0xFFFF
        if self.page_number != 0:
            self.out += b"\f"
        self.out += b"TALVERIN Z80 ASSEMBLER: "
        field = max(self.page_width - 34, 0)
        self.out += self.title[:field].ljust(field).encode("ascii")
        self.page_number += 1
        self.out += b"PAGE: %d\n\n" % self.page_number

    def statement(self, address, code, number, raw):
        self.page_check()
        text = "%04X " % address
        for k in range(6):
            text += " %02X" % code[k] if k < len(code) else "   "
        # The line number field is 5 wide and, like every field, cut to it.
        text += " %s%s  " % ("+" if len(code) > 6 else " ",
                             str(number)[:5].rjust(5))
        self.out += text.encode("ascii") + raw + b"\n"

    def symbols(self, symbols):
        column = 0
        if symbols:
            self.new_page_pending = True
            self.page_check()
            self.out += b"SYMBOL TABLE:\n\n"
            for name in sorted(symbols, key=lambda s: s.encode("ascii")):
                if len(name) > 8:
                    field, width = 24, 29
                else:
                    field, width = 8, 13
                if column != 0:
                    width += 3
                if column + width >= self.page_width:
                    self.out += b"\n"
                    column = 0
                    width -= 3
                if column != 0:
                    self.out += b"   "
                self.out += name[:field].ljust(field).encode("ascii")
                self.out += b"-%04X" % symbols[name]
                column += width
        if column != 0:
            self.out += b"\n"


class ObjectWriter:
    def __init__(self, intel):
        self.intel = intel
        self.data = []
        self.address = 0
        self.out = []

    def byte(self, value):
        self.data.append(value)
        if len(self.data) == 32:
            self.flush()

    def set_address(self, address):
        if self.data:
            self.flush()
        self.address = address

    def flush(self):
        n = len(self.data)
        high, low = self.address >> 8, self.address & 0xFF
        body = "".join("%02X" % b for b in self.data)
        if self.intel:
            total = n + high + low + sum(self.data)
            self.out.append(":%02X%02X%02X00%s%02X" % (
                n, high, low, body, (-total) & 0xFF))
        else:
            total = n + 3 + high + low + sum(self.data)
            self.out.append("S1%02X%02X%02X%s%02X" % (
                n + 3, high, low, body, ~total & 0xFF))
        self.address = (self.address + n) & 0xFFFF
        self.data = []

    def end(self):
        if self.data:
            self.flush()
        self.out.append(":00000001FF" if self.intel else "S9030000FC")
        return ("\n".join(self.out) + "\n").encode("ascii")


def render(statements, facts, full, symbols, intel):
    listing = ListingWriter()
    objects = ObjectWriter(intel)
    for st in statements:
        n = st.number
        if st.kind == "TITLE":
            listing.title = st.title
        if st.kind == "PAGE":
            listing.new_page_pending = True
        if n in facts.set_address:
            objects.set_address(facts.set_address[n])
        if full and st.kind not in ("PAGE", "TITLE"):
            listing.statement(facts.address[n], facts.code[n], n, st.raw)
        for b in facts.code[n]:
            objects.byte(b)
    if symbols:
        listing.symbols(facts.symbols)
    return bytes(listing.out), objects.end()


def srec_check(name, work, s_records, intel_records, facts, statements):
    """Read the rendered object files back with srec_cat."""
    if shutil.which(SREC_CAT) is None:
        print("  %s: srec_cat not installed, object files not read back"
              % name)
        return
    expected = {}
    for st in statements:
        n = st.number
        if facts.code[n]:
            for k, b in enumerate(facts.code[n]):
                expected[(facts.address[n] + k) & 0xFFFF] = b
    for label, content, fmt in (("S-records", s_records, "-Motorola"),
                                ("Intel HEX", intel_records, "-Intel")):
        path = os.path.join(work, "check.in")
        with open(path, "wb") as f:
            f.write(content)
        run([SREC_CAT, "check.in", fmt, "-o", "check.out", "-Intel"], work)
        with open(os.path.join(work, "check.out")) as f:
            memory = parse_intel(f.read(), "srec_cat")
        if memory != expected:
            raise SystemExit("%s: srec_cat reads other bytes from the %s"
                             % (name, label))
    print("  %s: srec_cat reads both object files back as the peers' bytes"
          % name)


# ---------------------------------------------------------------------------
# Cases
# ---------------------------------------------------------------------------

def case_files(name, listing, s_records, intel_records, empty):
    src_name = name + ".asm"
    # The golden runner reads the paths in `inputs` from the repository root.
    inputs = ("%s/%s\n" % (os.path.relpath(EXAMPLES_DIR, ROOT).replace(os.sep, "/"),
                           src_name)).encode()
    return {
        "example_%s_listing" % name: {
            "cmd": ("%s -f -s\n" % src_name).encode(),
            "inputs": inputs,
            "expected/status": b"0\n",
            "expected/stderr": STDERR_OK,
            "expected/files/%s.LST" % name: listing,
            "expected/files/%s.HEX" % name: s_records,
        },
        "example_%s_intel" % name: {
            "cmd": ("%s -i\n" % src_name).encode(),
            "inputs": inputs,
            "expected/status": b"0\n",
            "expected/stderr": STDERR_OK,
            "expected/files/%s.LST" % name: empty,
            "expected/files/%s.HEX" % name: intel_records,
        },
    }


def existing_files(case_dir):
    found = {}
    for base, _, files in os.walk(case_dir):
        for f in files:
            path = os.path.join(base, f)
            with open(path, "rb") as h:
                found[os.path.relpath(path, case_dir)] = h.read()
    return found


def main():
    check_only = "--check" in sys.argv[1:]
    for tool in (PASMO, Z80ASM):
        if shutil.which(tool) is None:
            sys.exit("%s is needed to regenerate the cases (%s)"
                     % (tool, REGEN_COMMAND))
    names = sorted(f[:-4] for f in os.listdir(EXAMPLES_DIR)
                   if f.endswith(".asm"))
    cases = {}
    with tempfile.TemporaryDirectory(prefix="example-cases-") as work:
        print("peers: %s, %s" % peer_versions(work))
        for name in names:
            path = os.path.join(EXAMPLES_DIR, name + ".asm")
            try:
                statements = read_source(path)
                symbols = check_names(statements)
            except SourceError as e:
                sys.exit("cannot translate %s" % e)
            peer = peer_names(symbols)
            pasmo_values, pasmo_fetch = peer_pasmo(
                translate(statements, peer, PASMO_DIALECT), work)
            z80asm_values, z80asm_fetch = peer_z80asm(
                translate(statements, peer, Z80ASM_DIALECT), work)
            pasmo = collect(statements, peer, pasmo_values, pasmo_fetch)
            z80asm = collect(statements, peer, z80asm_values, z80asm_fetch)
            problems = compare_facts(statements, pasmo, z80asm,
                                     ("Pasmo", "z80asm"))
            if problems:
                print("%s: the peers disagree, nothing written:" % name,
                      file=sys.stderr)
                for p in problems:
                    print("  " + p, file=sys.stderr)
                return 1
            listing, s_records = render(statements, pasmo, True, True, False)
            _, intel_records = render(statements, pasmo, False, False, True)
            srec_check(name, work, s_records, intel_records, pasmo,
                       statements)
            print("  %s: %d lines, %d bytes, %d symbols; Pasmo and z80asm "
                  "agree" % (name, len(statements),
                             sum(len(c) for c in pasmo.code.values()),
                             len(symbols)))
            cases.update(case_files(name, listing, s_records, intel_records,
                                    b""))

    stale = []
    for case, files in sorted(cases.items()):
        case_dir = os.path.join(CASES_DIR, case)
        if existing_files(case_dir) != files:
            stale.append(case)
    if check_only:
        if stale:
            print("out of date: " + ", ".join(stale))
            return 1
        print("all %d example cases are up to date" % len(cases))
        return 0
    for case in stale:
        case_dir = os.path.join(CASES_DIR, case)
        if os.path.isdir(case_dir):
            shutil.rmtree(case_dir)
        for rel, content in cases[case].items():
            path = os.path.join(case_dir, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        print("wrote %s" % os.path.relpath(case_dir, ROOT))
    if not stale:
        print("all %d example cases are up to date" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
