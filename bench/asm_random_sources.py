#!/usr/bin/env python3
"""Random K4180 sources for comparing two k41asm builds (bench/asm_identity.sh
with EXTRA_SOURCES): every statement form with random operands and
expressions, errors among them; the same without the errors that stop a line;
and procedures with local labels and macros around the same statements.
The same seed always gives the same source.

    bench/asm_random_sources.py OUTDIR [COUNT] [STATEMENTS]
"""
import os
import random
import sys

CONDS = ["", "", "", "C ", "NC ", "Z ", "NZ ", "M ", "P ", "V ", "NV ", "S ", "NS ", "ULT ", "SGTE ", "S0T ", "lock "]
FLAGS = ["", "", "F ", "NF "]
BINOPS = ["+", "-", "*", "/", "%", " MOD ", "<<", ">>", " SHL ", " SHR ", "&", "|", "^", " AND ", " OR ", " XOR ",
          "=", "==", "<>", "!=", "<", ">", "<=", ">=", "+", "-", "+", "*"]
UNOPS = ["-", "+", " INV ", " NOT ", "!", "-", "-"]
ALU = ["ADD", "ADC", "SUB", "SBC", "AND", "OR", "XOR", "ANDNOT", "LSL", "LSR", "ROL", "ROR", "ASR", "SLAM", "RORC",
       "add", "sub"]
HEADER = ["        SETLINKPOOL 100,110", "        SETFREEPOOL 20,40", "acc     FREEREG", "ptr     REG r7"]


def soup(R, n, clean):
    """Statements of every form; clean leaves out what stops a line."""
    labels = ["L%d" % i for i in range(40)]
    labels += ["v1", "v2", "TRUE"] if clean else ["loop", "ptr", "acc", "v1", "v2", "s1", "f1", "nowhere", "TRUE",
                                                  "false", "TIMESTR"]
    regs = ["r%d" % i for i in range(0, 128, 7)] + ["R3", "ptr", "acc", "LLR", "r0"]
    count = [0]

    def atom(d):
        k = R.randrange(22)
        if k < 5:
            return str(R.choice([0, 1, 2, 3, 7, 63, 64, 100, 5000, 8191, 8192, 65535, 2147483647, 4294967295,
                                 99999999999]))
        if k < 9:
            return R.choice(labels)
        if k == 9:
            return R.choice(["$1F", "$FFFF", "0x12", "017", "17Q", "101B", "$", ".", "*", "0FFH"])
        if k == 10:
            return R.choice(['"ab"', '"x"', "'a'", '""', '"abc"[2]', '"hello"[2..3]', "'z'", '"a""b"', '"\u00e9\u20ac"'])
        if k == 11:
            return R.choice(["1.5", "2.0", "0.25", "1e3", "3.75"])
        if k == 12 and d < 3:
            return "(" + expr(d + 1) + ")"
        if k == 13 and d < 3:
            return R.choice(UNOPS) + atom(d + 1)
        if k == 14 and d < 3:
            return R.choice(["LOW ", "HIGH ", "WORD "]) + atom(d + 1)
        if k == 15 and d < 3:
            return R.choice(["ABS(", "LENGTH(", "ROUND(", "INT(", "FLT(", "SQRT("]) + expr(d + 1) + ")"
        if k == 16:
            return R.choice(["DEF L1", "ENABLED L2", "REFERENCED v1", "::L3"])
        if k == 17:
            return R.choice(labels) + ("" if clean else R.choice(["", "", ".x", "[1]"]))
        return str(R.randrange(-70, 70))

    def expr(d=0):
        e = atom(d)
        for _ in range(R.choice([0, 0, 0, 1, 1, 2, 3])):
            e += R.choice(BINOPS) + atom(d)
        return e

    def reg():
        return R.choice(regs)

    def imm():
        return "#" + expr() if R.random() < 0.9 else expr()

    def mem():
        k = R.randrange(8)
        forms = ["[%s]", "[%s]+", "[%s]-", "+[%s]", "-[%s]"]
        if k < 5:
            return forms[k] % reg()
        if k == 5:
            return "%s[%s]" % (R.choice(["3", "-3", "+3", "63", "64", "-64", "L1", "L1-$", "-1+2"]), reg())
        if k == 6:
            return "%s[r127]" % R.choice(labels[:8])
        return "[%s" % reg()

    def head():
        return R.choice(CONDS) + R.choice(FLAGS)

    def stmt():
        k = R.randrange(40)
        lab = ""
        if R.random() < 0.15:
            count[0] += 1
            lab = ("U%d" % count[0] if clean else R.choice(labels[:30])) + R.choice([":", ":", " ", ": "])
        if k < 6:
            ops = R.choice(["%s,%s,%s" % (reg(), reg(), reg()), "%s,%s" % (reg(), reg()),
                            "%s,%s,%s" % (reg(), reg(), imm()), "%s,%s" % (reg(), imm())])
            return lab + "  %s %s%s" % (R.choice(ALU), head(), ops)
        if k < 12:
            ops = R.choice(["%s,%s" % (reg(), reg()), "%s,%s" % (reg(), imm()), "%s,%s" % (reg(), mem()),
                            "%s,%s" % (mem(), reg()), "%s,#%s" % (mem(), R.choice(["0", "1", "L1", "0*5"]))])
            return lab + "  LD %s%s" % (head(), ops)
        if k < 14:
            return lab + "  %s %s%s,%s" % (R.choice(["CP", "CPC", "TST"]), head(), reg(), R.choice([reg(), imm()]))
        if k < 16:
            return lab + "  %s %s%s" % (R.choice(["INC", "DEC", "NEG", "COM"]), head(), reg())
        if k < 18:
            return lab + "  %s %s%s" % (R.choice(["BR", "JR"]), head(),
                                        R.choice(labels[:30] + ["$", "$+1", "L1+8000", "nowhere"]))
        if k == 18:
            return lab + "  JP %s%s" % (head(), reg())
        if k == 19:
            return lab + "  JL %s%s,%s" % (head(), R.choice(["L1", "100", "20000"]), reg())
        if k == 20:
            extra = [] if clean else ["RET", "RETI", "RETF F", "CALL L1"]
            return lab + "  " + R.choice(["NOP", "nop", "NOFLOW", "LOCK = 1", "LOCK = 0", "ALIGN 4", "DEFS 3",
                                          "DEFS 2,$AA", "SPACE 2"] + extra)
        if k < 25:
            return lab + "  %s %s" % (R.choice(["DEFW", "DW", "DEFW", "DF"]),
                                      ",".join(expr() for _ in range(R.randrange(1, 4))))
        if k < 28:
            return lab + "  ORVOPRINT " + ",".join(R.choice([expr(), '"t="', expr()]) for _ in range(R.randrange(1, 4)))
        if k < 30:
            return "  [" + expr() + "]"
        if k == 30:
            return "  NOP" if clean else R.choice(labels[:30]) + "  EQU " + expr()
        if k == 31:
            return R.choice(["v1", "v2", "s1", "f1"]) + R.choice([" = ", " := "]) + expr()
        if k == 32:
            return "  ORG " + ("$+1" if clean else R.choice(["$", "$+2", "100", "L1", "$-1", "20000", "0"]))
        if k == 33:
            return "  IF " + expr() + "\n  NOP\n  ELSE\n  DW 1\n  ENDIF"
        if k == 34:
            return "  LOOP 2\n  DW $\n  LEND"
        if k == 35:
            return lab + "  ORVOPRINTHEX " + expr()
        if k == 36:
            return lab + "  " + ("NOP" if clean else R.choice(
                ["garbage", "ADD", "LD", "LD r1", "ADD r1,", "DW", "DW 1,", ")", "ORG", "mul", "r1", "1+2",
                 "LD r1,#(", "#", ":: x", "DEFW \"unterminated"]))
        if k == 37:
            return "  MAC(" + expr() + ")"
        if k == 38:
            return lab
        return lab + "  ; comment \u00e7 " + expr()

    out = HEADER + ["MAC MACRO (a)", "  DW a, a+1", "  ORVOPRINT \"m\", a", "  MEND"]
    out += [stmt() for _ in range(n)]
    if clean:
        out += ["L%d: NOP" % i for i in range(40)] + ["v1 = 5", "v2 = 7"]
    return out


def procedures(R, n):
    """Procedures with local labels, names with and without their prefix,
    macros with local labels, around the same kinds of statements."""
    procs = ["P%d" % i for i in range(6)]
    local = ["l%d" % i for i in range(5)]
    glob = ["G%d" % i for i in range(10)]

    def name():
        k = R.randrange(6)
        if k == 0:
            return R.choice(procs) + "." + R.choice(local)
        if k == 1:
            return R.choice(local)
        if k == 2:
            return R.choice(procs)
        if k == 3:
            return "x" + str(R.randrange(3))
        return R.choice(glob)

    def expr(d=0):
        k = R.randrange(10)
        if k < 3 or k == 9:
            e = name()
        elif k < 6:
            e = str(R.randrange(-20, 100))
        elif k == 6 and d < 2:
            e = "(" + expr(d + 1) + ")"
        elif k == 7:
            e = R.choice(["$", '"s"', "'c'", "1.5", "$10"])
        elif k == 8 and d < 2:
            e = R.choice(["-", "NOT ", "INV "]) + expr(d + 1)
        else:
            e = name()
        if R.random() < 0.4 and d < 3:
            e += R.choice(["+", "-", "*", "&", "|", "<<", "=", "<", " AND ", "/", " MOD "]) + expr(d + 1)
        return e

    def stmt(inproc):
        k = R.randrange(14)
        lab = R.choice(local + glob) + ": " if R.random() < 0.25 else ""
        if k < 3:
            return lab + "  ADD r%d,r%d,#%s" % (R.randrange(1, 9), R.randrange(9), expr())
        if k < 5:
            return lab + "  LD r%d,#%s" % (R.randrange(1, 9), expr())
        if k < 7:
            return lab + "  DEFW " + ",".join(expr() for _ in range(R.randrange(1, 3)))
        if k == 7:
            return lab + "  BR %s%s" % (R.choice(["", "NZ ", "C "]), name())
        if k == 8:
            return lab + "  ORVOPRINT " + ",".join(expr() for _ in range(R.randrange(1, 3)))
        if k == 9:
            return lab + ("  RET" if inproc else "  NOP")
        if k == 10:
            return lab + "  CALL " + R.choice(procs)
        if k == 11:
            return "  IF %s\n  DW 1\n  ELSE\n  DW 2\n  ENDIF" % expr()
        if k == 12:
            return lab + "  M%d(%s)" % (R.randrange(2), expr())
        return lab + "  NOFLOW"

    out = HEADER[:2] + ["x0 = 3", "x1 EQU 5", "x2 = \"ab\"", "M0 MACRO (a)", "here: DW a, here", "  ORVOPRINT a",
                        "  MEND", "M1 MACRO (b)", "  ADD r1,r1,#b", "  LD r2,#b+1", "  MEND"]
    i = 0
    while i < n:
        if R.random() < 0.15:
            out.append(R.choice(procs) + " PROC")
            for _ in range(R.randrange(2, 8)):
                out.append(stmt(True))
                i += 1
            out.append("  PEND")
        else:
            out.append(stmt(False))
            i += 1
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    statements = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    os.makedirs(outdir, exist_ok=True)
    for seed in range(1, count + 1):
        R = random.Random(seed)
        kind = seed % 3
        lines = soup(R, statements, kind == 1) if kind < 2 else procedures(R, statements)
        with open(os.path.join(outdir, "random%03d.asm" % seed), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
