; binary operators whose operands do not fit: the mismatch, and the levels
; around it carrying on
        ORVOPRINT "ab" & 1                  ; a longer string takes no "&": the list ends
        ORVOPRINT "ab" << 1, 2
        ORVOPRINT 1 & "ab" + 2              ; a mismatch in the tightest level
        ORVOPRINT 1 + "ab" * 2
        ORVOPRINT 2 * "ab", 5
        ORVOPRINT 1.5 % 2, 3
        ORVOPRINT "a" * 3, "ab" * 3
        ORVOPRINT 1.5 << 2
        ORVOPRINT "ab" - "a"
        ORVOPRINT 10 / 0 + 1
        ORVOPRINT 1 + 2 MOD
        ORVOPRINT nowhere + 1
        ORVOPRINT 1 +
