; statements and data directives
        SEGMENT code = 0x10, 0x100
        SEGMENT code
start:  ORG 0x20, 4
x       EQU 3
y       = x + 1
y       := y * 2
pr      PROC
l1:     DEFW 1, "AB", 2.5
        DF 1.5, 2
buf     DV 4, 1
        DEFS 2, 0xFF
        ALIGN 8
        NOFLOW
fin     PEND
        STRUCT ["registers"] 0
r0:     DEFS 1
r1:     SEND
        SPACE 2
        WATCHAREA 0x20, 4
        INCLUDE_BIN "missing.bin", 0, -1, 2
        INCLUDE "missing.inc"
        OUTPUT_BIN "a.bin", 0, 4
        OUTPUT_UNIT "u.pas", "U", "V", "", 0, 9
        OUTPUT_VANTREL "v", 0, 2, 0x100
        EXPORT_SYM "s.txt", 0x204
        EXPORT_REGS "r.txt"
        ORVOPRINT "x=", x, 1.5
        ORVOPRINTHEX y
        ORVOPRINTROMAN 12
        FLASH_FILE "f.bin"
        HIGHLIGHT "name", "other"
        HIGHLIGHT = 0
        ORVOERRORHEX "e", 1
