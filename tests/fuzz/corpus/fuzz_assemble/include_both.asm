 ORG 2
 INCLUDE "x.asm"
 INCLUDE_BIN "ten.bin", 1, 3
 INCLUDE_BIN "ten.bin", 0x100, 0x7FFFFFFF, 9
after: add r1, r2, r3
#--
lbl: DW 1, 2, lbl
 IF lbl > 1
 DW 3
 ENDIF
#--
	
