#!/usr/bin/env python3
"""Build the peer fixture of Z80 instruction encodings.

Writes two files next to this script:

  instructions.asm       every documented Z80 instruction form, with a spread
                         of registers, displacements, immediates, addresses,
                         conditions and relative jump distances, in the
                         source syntax of ravlin (Zilog mnemonics, H suffix,
                         $ for the address of the current instruction);
  instructions.expected  the bytes of every instruction line, as assembled by
                         Pasmo, one line per instruction:
                         LINE<TAB>ADDR<TAB>HEXBYTES<TAB>SOURCE

The bytes come from Pasmo.  The same source (translated where a peer needs
it) is also assembled by GNU as (z80-unknown-coff-as) and by z80asm, and
Pasmo's binary is disassembled with z80dasm; every line where a peer
disagrees is printed.  A disagreement is only accepted when it is listed in
ZILOG_RESOLUTIONS below together with the encoding of the Zilog Z80 manual;
any other disagreement stops the script without writing the fixture.

The peers are needed only to regenerate the fixture; the test suite reads
the two committed files.  Standard library only.

    python3 tests/peer/make_peer_fixture.py
"""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ASM_PATH = os.path.join(HERE, "instructions.asm")
EXPECTED_PATH = os.path.join(HERE, "instructions.expected")
REGEN_COMMAND = "python3 tests/peer/make_peer_fixture.py"

ORIGIN = 0x0100

PASMO = "pasmo"
GAS = "z80-unknown-coff-as"
OBJCOPY = "z80-unknown-coff-objcopy"
OBJDUMP = "z80-unknown-coff-objdump"
NM = "z80-unknown-coff-nm"
Z80ASM = "z80asm"
Z80DASM = "z80dasm"

# ---------------------------------------------------------------------------
# Operand spreads
# ---------------------------------------------------------------------------

REGS8 = ["B", "C", "D", "E", "H", "L", "A"]
IMM8 = ["0", "7FH", "80H", "0FFH"]
IMM16 = ["0", "1234H", "0FFFFH"]
# (IX) stands for a displacement of 0, as (IX+0) does.
DISPS = ["-128", "-1", "+0", "+127", ""]
INDEX = ["IX", "IY"]
CONDS = ["NZ", "Z", "NC", "C", "PO", "PE", "P", "M"]
JR_CONDS = ["NZ", "Z", "NC", "C"]
# Targets of the two-byte relative jumps, relative to the instruction's own
# address: $+129 is +127 from the next instruction, $-126 is -128 from it.
REL_EDGES = ["$+129", "$-126"]

IMPLIED = [
    "NOP", "HALT", "DI", "EI", "EXX", "DAA", "CPL", "CCF", "SCF",
    "RLA", "RLCA", "RRA", "RRCA", "NEG", "RETI", "RETN", "RLD", "RRD",
    "LDI", "LDIR", "LDD", "LDDR", "CPI", "CPIR", "CPD", "CPDR",
    "INI", "INIR", "IND", "INDR", "OUTI", "OTIR", "OUTD", "OTDR",
]

ALU_A = ["ADD", "ADC", "SBC"]        # written with the accumulator: ADD A,x
ALU_BARE = ["SUB", "AND", "XOR", "OR", "CP"]  # written without it: SUB x
SHIFTS = ["RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL"]


def idx(reg, disp):
    return "(%s%s)" % (reg, disp)


def all_idx():
    return [idx(r, d) for r in INDEX for d in DISPS]


def generate():
    """Return the lines of instructions.asm, without line ends."""
    lines = ["\tORG\t0100H"]

    def section(title):
        lines.append("; " + title)

    def ins(mnemonic, operands=None):
        if operands is None:
            lines.append("\t" + mnemonic)
        else:
            lines.append("\t%s %s" % (mnemonic, operands))

    section("Instructions without operands")
    for m in IMPLIED:
        ins(m)

    section("LD r,r'")
    for d in REGS8:
        for s in REGS8:
            ins("LD", "%s,%s" % (d, s))
    section("LD r,n")
    for d in REGS8:
        for n in IMM8:
            ins("LD", "%s,%s" % (d, n))
    section("LD r,(HL) and LD (HL),r")
    for r in REGS8:
        ins("LD", "%s,(HL)" % r)
    for r in REGS8:
        ins("LD", "(HL),%s" % r)
    section("LD (HL),n")
    for n in IMM8:
        ins("LD", "(HL),%s" % n)
    section("LD r,(IX+d) and LD r,(IY+d)")
    for x in INDEX:
        for d in DISPS:
            for r in REGS8:
                ins("LD", "%s,%s" % (r, idx(x, d)))
    section("LD (IX+d),r and LD (IY+d),r")
    for x in INDEX:
        for d in DISPS:
            for r in REGS8:
                ins("LD", "%s,%s" % (idx(x, d), r))
    section("LD (IX+d),n and LD (IY+d),n")
    for x in INDEX:
        for d in DISPS:
            for n in IMM8:
                ins("LD", "%s,%s" % (idx(x, d), n))
    section("Accumulator loads through (BC), (DE) and (nn); I and R")
    ins("LD", "A,(BC)")
    ins("LD", "A,(DE)")
    ins("LD", "(BC),A")
    ins("LD", "(DE),A")
    for nn in IMM16:
        ins("LD", "A,(%s)" % nn)
    for nn in IMM16:
        ins("LD", "(%s),A" % nn)
    ins("LD", "A,I")
    ins("LD", "A,R")
    ins("LD", "I,A")
    ins("LD", "R,A")

    section("16-bit loads")
    for rr in ["BC", "DE", "HL", "SP", "IX", "IY"]:
        for nn in IMM16:
            ins("LD", "%s,%s" % (rr, nn))
    for rr in ["HL", "IX", "IY", "BC", "DE", "SP"]:
        for nn in IMM16:
            ins("LD", "%s,(%s)" % (rr, nn))
    for rr in ["HL", "IX", "IY", "BC", "DE", "SP"]:
        for nn in IMM16:
            ins("LD", "(%s),%s" % (nn, rr))
    for rr in ["HL", "IX", "IY"]:
        ins("LD", "SP," + rr)

    section("PUSH and POP")
    for m in ["PUSH", "POP"]:
        for rr in ["BC", "DE", "HL", "AF", "IX", "IY"]:
            ins(m, rr)

    section("Exchanges")
    ins("EX", "AF,AF'")
    ins("EX", "DE,HL")
    ins("EX", "(SP),HL")
    ins("EX", "(SP),IX")
    ins("EX", "(SP),IY")

    section("8-bit arithmetic and logic")
    sources = REGS8 + ["(HL)"] + all_idx() + IMM8
    for m in ALU_A + ALU_BARE:
        for s in sources:
            if m in ALU_A:
                ins(m, "A," + s)
            else:
                ins(m, s)

    section("8-bit INC and DEC")
    for m in ["INC", "DEC"]:
        for s in REGS8 + ["(HL)"] + all_idx():
            ins(m, s)

    section("16-bit arithmetic")
    for rr in ["BC", "DE", "HL", "SP"]:
        ins("ADD", "HL," + rr)
    for x in INDEX:
        for rr in ["BC", "DE", x, "SP"]:
            ins("ADD", "%s,%s" % (x, rr))
    for m in ["ADC", "SBC"]:
        for rr in ["BC", "DE", "HL", "SP"]:
            ins(m, "HL," + rr)
    for m in ["INC", "DEC"]:
        for rr in ["BC", "DE", "HL", "SP", "IX", "IY"]:
            ins(m, rr)

    section("Rotates and shifts")
    for m in SHIFTS:
        for s in REGS8 + ["(HL)"] + all_idx():
            ins(m, s)

    section("BIT, RES and SET")
    for m in ["BIT", "RES", "SET"]:
        for b in range(8):
            for s in REGS8 + ["(HL)"]:
                ins(m, "%d,%s" % (b, s))
    # Indexed: every bit with both index registers; the displacement cycles
    # so that every bit and every displacement occur for each instruction.
    for k, m in enumerate(["BIT", "RES", "SET"]):
        for j, x in enumerate(INDEX):
            for b in range(8):
                d = DISPS[(b + 2 * j + k) % len(DISPS)]
                ins(m, "%d,%s" % (b, idx(x, d)))

    section("Jumps")
    for nn in IMM16:
        ins("JP", nn)
    for c in CONDS:
        for nn in IMM16:
            ins("JP", "%s,%s" % (c, nn))
    ins("JP", "(HL)")
    ins("JP", "(IX)")
    ins("JP", "(IY)")
    for e in REL_EDGES + ["$+2", "$"]:
        ins("JR", e)
    for c in JR_CONDS:
        for e in REL_EDGES:
            ins("JR", "%s,%s" % (c, e))
    for e in REL_EDGES + ["$"]:
        ins("DJNZ", e)

    section("Calls, returns and restarts")
    for nn in IMM16:
        ins("CALL", nn)
    for c in CONDS:
        for nn in IMM16:
            ins("CALL", "%s,%s" % (c, nn))
    ins("RET")
    for c in CONDS:
        ins("RET", c)
    for v in ["0", "8", "10H", "18H", "20H", "28H", "30H", "38H"]:
        ins("RST", v)

    section("Interrupt modes, input and output")
    for v in ["0", "1", "2"]:
        ins("IM", v)
    for r in REGS8:
        ins("IN", "%s,(C)" % r)
    for n in IMM8:
        ins("IN", "A,(%s)" % n)
    for r in REGS8:
        ins("OUT", "(C),%s" % r)
    for n in IMM8:
        ins("OUT", "(%s),A" % n)

    lines.append("\tEND")
    return lines


def instruction_lines(lines):
    """(line number, text) of every instruction line (not ORG, END, comments)."""
    out = []
    for number, text in enumerate(lines, start=1):
        stripped = text.strip()
        if not stripped or stripped.startswith(";"):
            continue
        if stripped.split()[0] in ("ORG", "END"):
            continue
        out.append((number, text))
    return out


# ---------------------------------------------------------------------------
# Disagreements, decided by the Zilog Z80 manual.  Key: source text (stripped);
# value: the documented bytes.  A peer that disagrees with these bytes on such
# a line is reported but does not stop the script.
# ---------------------------------------------------------------------------

ZILOG_RESOLUTIONS = {
}

# A few encodings worked out by hand from the Zilog manual, checked against
# whatever the peers produced, so that a peer bug shared by all of them would
# still be noticed for these forms.
HAND_CHECKS = {
    "LD A,B": "78",
    "LD (HL),0FFH": "36 FF",
    "LD E,(IY-1)": "FD 5E FF",
    "LD (IX+127),A": "DD 77 7F",
    "LD (IY-128),80H": "FD 36 80 80",
    "LD B,(IX)": "DD 46 00",
    "LD BC,(1234H)": "ED 4B 34 12",
    "LD (1234H),SP": "ED 73 34 12",
    "LD HL,(1234H)": "2A 34 12",
    "LD IY,(0FFFFH)": "FD 2A FF FF",
    "LD SP,IX": "DD F9",
    "LD A,I": "ED 57",
    "LD R,A": "ED 4F",
    "EX AF,AF'": "08",
    "EX (SP),IY": "FD E3",
    "SUB B": "90",
    "CP (HL)": "BE",
    "SBC A,(IX+127)": "DD 9E 7F",
    "XOR 0FFH": "EE FF",
    "ADC HL,SP": "ED 7A",
    "ADD IY,IY": "FD 29",
    "DEC (IX-128)": "DD 35 80",
    "INC IY": "FD 23",
    "RR (IX-1)": "DD CB FF 1E",
    "SRL A": "CB 3F",
    "BIT 7,A": "CB 7F",
    "SET 0,(HL)": "CB C6",
    "JP PE,1234H": "EA 34 12",
    "JP (IY)": "FD E9",
    "JR $+129": "18 7F",
    "JR NZ,$-126": "20 80",
    "DJNZ $": "10 FE",
    "CALL M,0FFFFH": "FC FF FF",
    "RET PO": "E0",
    "RST 38H": "FF",
    "IM 2": "ED 5E",
    "IN E,(C)": "ED 58",
    "IN A,(80H)": "DB 80",
    "OUT (C),A": "ED 79",
    "OUT (0FFH),A": "D3 FF",
    "RETN": "ED 45",
    "OTDR": "ED BB",
}


# ---------------------------------------------------------------------------
# Running the peers
# ---------------------------------------------------------------------------

def run(cmd, cwd):
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, universal_newlines=True)
    return proc.returncode, proc.stdout, proc.stderr


def run_checked(cmd, cwd):
    rc, out, err = run(cmd, cwd)
    if rc != 0:
        sys.exit("%s failed (status %d):\n%s%s" % (" ".join(cmd), rc, out, err))
    return out


def first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return "?"


def peer_versions(work):
    _, out, err = run([PASMO], work)
    m = re.search(r"Pasmo v\. (\S+)", out + err)
    pasmo = "Pasmo " + (m.group(1) if m else "?")
    _, out, err = run([GAS, "--version"], work)
    gas = first_line(out) + " for z80-unknown-coff"
    _, out, err = run([Z80ASM, "--version"], work)
    z80asm = "z80asm " + first_line(out + err).split()[-1]
    _, out, err = run([Z80DASM, "-V"], work)
    z80dasm = "z80dasm " + first_line(out + err).split()[-1]
    return pasmo, gas, z80asm, z80dasm


def labelled(lines, instr, transform=lambda s: s, org=None, end=None):
    """Peer source: every instruction line gets a label Lnnnn (its line
    number); a label LEND marks the address after the last instruction."""
    numbers = {n for n, _ in instr}
    out = []
    for number, text in enumerate(lines, start=1):
        stripped = text.strip()
        if number in numbers:
            out.append("L%04d:%s" % (number, transform(text)))
        elif stripped.split()[:1] == ["ORG"]:
            if org is not None:
                out.append(org)
            else:
                out.append(text)
        elif stripped.split()[:1] == ["END"]:
            out.append("LEND:")
            if end is not None:
                out.append(end)
            else:
                out.append(text)
        else:
            out.append(text)
    return "\n".join(out) + "\n"


def split_bytes(image, base, labels, instr):
    """Bytes of every instruction line from a binary image loaded at base and
    the label addresses; returns {line: (addr, bytes)}."""
    result = {}
    numbers = [n for n, _ in instr]
    for i, n in enumerate(numbers):
        start = labels["L%04d" % n]
        stop = labels["L%04d" % numbers[i + 1]] if i + 1 < len(numbers) \
            else labels["LEND"]
        if not base <= start <= stop <= base + len(image):
            sys.exit("line %d: label addresses %04X..%04X outside the image"
                     % (n, start, stop))
        result[n] = (start, bytes(image[start - base:stop - base]))
    return result


def peer_pasmo(lines, instr, work):
    src = os.path.join(work, "pasmo.asm")
    with open(src, "w") as f:
        f.write(labelled(lines, instr))
    run_checked([PASMO, "--bin", "pasmo.asm", "pasmo.bin", "pasmo.sym"], work)
    labels = {}
    with open(os.path.join(work, "pasmo.sym")) as f:
        for line in f:
            m = re.match(r"^(\S+)\s+EQU\s+([0-9A-F]+)H\s*$", line)
            if m:
                labels[m.group(1)] = int(m.group(2), 16)
    with open(os.path.join(work, "pasmo.bin"), "rb") as f:
        image = f.read()
    return split_bytes(image, ORIGIN, labels, instr), image


def peer_gas(lines, instr, work):
    # GNU as: the section starts at 0 and the source has no absolute
    # references to its own labels, so no relocation is needed; the image is
    # taken as loaded at ORIGIN.  END is not a GNU as directive.
    src = os.path.join(work, "gas.s")
    with open(src, "w") as f:
        f.write(labelled(lines, instr, org="", end=""))
    run_checked([GAS, "-o", "gas.o", "gas.s"], work)
    relocs = run_checked([OBJDUMP, "-r", "gas.o"], work)
    if "RELOCATION RECORDS" in relocs:
        sys.exit("GNU as produced relocations:\n" + relocs)
    run_checked([OBJCOPY, "-O", "binary", "-j", ".text", "gas.o", "gas.bin"],
                work)
    labels = {}
    for line in run_checked([NM, "gas.o"], work).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2].startswith("L"):
            labels[parts[2]] = int(parts[0], 16) + ORIGIN
    with open(os.path.join(work, "gas.bin"), "rb") as f:
        image = f.read()
    return split_bytes(image, ORIGIN, labels, instr)


def to_z80asm(text):
    # z80asm does not take (IX) or (IY) without a displacement (JP (IX) and
    # JP (IY) excepted, which are not indexed operands).
    if re.match(r"^\tJP \((IX|IY)\)$", text):
        return text
    return re.sub(r"\((IX|IY)\)", r"(\1+0)", text)


def peer_z80asm(lines, instr, work):
    src = os.path.join(work, "z80asm.asm")
    with open(src, "w") as f:
        f.write(labelled(lines, instr, transform=to_z80asm))
    run_checked([Z80ASM, "-o", "z80asm.bin", "-Lz80asm.lab", "z80asm.asm"],
                work)
    labels = {}
    with open(os.path.join(work, "z80asm.lab")) as f:
        for line in f:
            m = re.match(r"^(\S+):\s+equ\s+\$([0-9a-fA-F]+)\s*$", line)
            if m:
                labels[m.group(1)] = int(m.group(2), 16)
    with open(os.path.join(work, "z80asm.bin"), "rb") as f:
        image = f.read()
    return split_bytes(image, ORIGIN, labels, instr)


def normalise(text):
    """Canonical form of an instruction's text for comparing the source with
    z80dasm's output: lower case, single blanks, numbers as decimal, (IX) as
    (ix+0), $+0 as $."""
    t = " ".join(text.strip().lower().split())

    def number(m):
        s = m.group(0)
        if s.endswith("h"):
            return str(int(s[:-1], 16))
        return str(int(s, 10))

    t = re.sub(r"\b[0-9][0-9a-f]*h\b|\b[0-9]+\b", number, t)
    t = re.sub(r"\$\+0$", "$", t)           # z80dasm writes JR $ as jr $+0
    if not t.startswith("jp "):
        t = re.sub(r"\((ix|iy)\)", r"(\1+0)", t)
    return t


def peer_z80dasm(image, work):
    """Disassemble Pasmo's image; returns {addr: (text, bytes)}."""
    with open(os.path.join(work, "dasm.bin"), "wb") as f:
        f.write(image)
    out = run_checked([Z80DASM, "-a", "-t", "-g", "0x%x" % ORIGIN,
                       "dasm.bin"], work)
    result = {}
    for line in out.splitlines():
        m = re.match(r"^\t([^;]*?)\s*;([0-9a-f]{4})\t((?:[0-9a-f]{2} )+)", line)
        if m:
            code = bytes(int(b, 16) for b in m.group(3).split())
            result[int(m.group(2), 16)] = (m.group(1), code)
    return result


# ---------------------------------------------------------------------------
# Checks and output
# ---------------------------------------------------------------------------

def hexbytes(code):
    return " ".join("%02X" % b for b in code)


def main():
    lines = generate()
    instr = instruction_lines(lines)
    texts = {n: t.strip() for n, t in instr}
    if len(set(texts.values())) != len(texts):
        sys.exit("an instruction line occurs twice in the source")
    for t in HAND_CHECKS:
        if t not in texts.values():
            sys.exit("hand check %r is not in the source" % t)

    with tempfile.TemporaryDirectory(prefix="peer-fixture-") as work:
        versions = peer_versions(work)
        pasmo, image = peer_pasmo(lines, instr, work)
        gas = peer_gas(lines, instr, work)
        z80asm = peer_z80asm(lines, instr, work)
        dasm = peer_z80dasm(image, work)

    problems = []
    reports = []

    # Addresses: the first instruction at the origin, each one after the one
    # before it.
    address = ORIGIN
    for n, _ in instr:
        if pasmo[n][0] != address:
            problems.append("line %d: Pasmo address %04X, expected %04X"
                            % (n, pasmo[n][0], address))
        address = pasmo[n][0] + len(pasmo[n][1])
        if not 1 <= len(pasmo[n][1]) <= 4:
            problems.append("line %d: %d bytes" % (n, len(pasmo[n][1])))

    chosen = {}
    for n, _ in instr:
        text = texts[n]
        peers = [("Pasmo", pasmo[n]), ("GNU as", gas[n]),
                 ("z80asm", z80asm[n])]
        d = dasm.get(pasmo[n][0])
        if d is None:
            peers.append(("z80dasm", (pasmo[n][0], b"")))
        else:
            peers.append(("z80dasm", (pasmo[n][0], d[1])))
        resolved = ZILOG_RESOLUTIONS.get(text)
        expected = bytes.fromhex(resolved) if resolved else pasmo[n][1]
        chosen[n] = expected
        differing = [(name, a, b) for name, (a, b) in peers
                     if b != expected or a != pasmo[n][0]]
        text_mismatch = d is not None and normalise(d[0]) != normalise(text)
        if differing or text_mismatch:
            detail = "; ".join("%s %04X: %s" % (name, a, hexbytes(b) or "-")
                               for name, (a, b) in peers)
            if text_mismatch:
                detail += "; z80dasm reads it as %r" % d[0]
            msg = "line %d %-20s chosen %s | %s" % (
                n, text, hexbytes(expected), detail)
            reports.append(msg)
            if resolved is None:
                problems.append(msg)
        if text in HAND_CHECKS and hexbytes(expected) != HAND_CHECKS[text]:
            problems.append("line %d %s: bytes %s, worked out by hand %s"
                            % (n, text, hexbytes(expected), HAND_CHECKS[text]))

    print("peers: %s; %s; %s; %s" % versions)
    print("%d source lines, %d instruction lines, %d bytes"
          % (len(lines), len(instr), len(image)))
    if reports:
        print("Lines where a peer disagrees:")
        for r in reports:
            print("  " + r)
    else:
        print("No peer disagrees on any line.")
    if problems:
        print("Unresolved problems, fixture not written:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1

    with open(ASM_PATH, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    pasmo_v, gas_v, z80asm_v, z80dasm_v = versions
    with open(EXPECTED_PATH, "w", newline="\n") as f:
        f.write("# Expected Z80 encodings of instructions.asm, assembled by "
                "%s.\n" % pasmo_v)
        f.write("# Cross-checked with %s, %s and a disassembly by %s.\n"
                % (gas_v, z80asm_v, z80dasm_v))
        f.write("# Regenerate from the repository root (needs the peers): "
                "%s\n" % REGEN_COMMAND)
        f.write("# Fields, separated by one tab: LINE (1-based line number "
                "in instructions.asm), ADDR, HEXBYTES, SOURCE.\n")
        for n, _ in instr:
            f.write("%d\t%04X\t%s\t%s\n"
                    % (n, pasmo[n][0], hexbytes(chosen[n]), texts[n]))
    print("wrote %s and %s" % (os.path.relpath(ASM_PATH),
                               os.path.relpath(EXPECTED_PATH)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
