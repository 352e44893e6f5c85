; Add up a table of words with a procedure per word.
        setlinkpool 100, 110
count   equ 4
        org 0x10
start:  ld r1, #table
        ld r2, #0
        ld r3, #count
again:   call addword
        dec r3
        jr nz again
halt:   jr halt

addword proc
        ld r4, [r1]+
        add r2, r4
        pend

table:  defw 1, 2, 3, 4
        orvoprint "table at ", table, "of ", count, "words"
        output_intel "out/example.hex", start, $ - start
        output_bin "out/example.bin", start, $ - start
        export_sym "out/example.sym", 0
