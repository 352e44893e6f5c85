; binary operators: their levels and where each level ends
        ORVOPRINT 1 + 2 * 3 << 1 & 6        ; "&" binds tightest, then shifts, products, sums
        ORVOPRINT 7 - 2 - 1, 100 / 7 / 2, 2 << 1 << 2
        ORVOPRINT 1 < 2 = 1, 3 >= 3, 2 <= 1, 4 <> 4, 4 != 5, 5 == 5, 6 > 7
        ORVOPRINT 12 AND 10, 12 OR 3, 12 XOR 5, 1 SHL 4, 256 SHR 4, 17 MOD 5, 17 % 5
        ORVOPRINT 12 and 10, 1 shl 3, 17 mod 5
        ORVOPRINT -3 * -(2 + 1), INV 0 & $FF, NOT 0 + 1, !5
        ORVOPRINT 'a' + 1, 'b' & $F, 'c' * 2, "x" + "yz", "ab" = "AB", "b" > "a"
        ORVOPRINT 1.5 * 2 + 1, 7 / 2.0, 2.5 < 3, 3 * 1.5 >= 4.5
        ORVOPRINT 5 % "ab", 4
        ORVOPRINT 8 >> 1.5, 8 << 'a'
        ORVOPRINT (1 +
                   2) * 3
        ORVOPRINT 1 + (2 * (3 - 1)) << (1 + 1)
        ORVOPRINT 3 >> 1 > 0, 3 < 4 < 5, 1 = 1 = 1
        ORVOPRINT L1 + 1, L1 * 2 & 15, L1 = 0
L1:     NOP
        ORVOPRINT "hello"[2..3] + "!", "abc"[2] = "b"
        ORVOPRINT LOW $1234 + 1, HIGH $1234 * 2
        ORVOPRINT 1 AND 2 OR 3 XOR 4 SHL 1 + 1
        ORVOPRINT 2147483647 + 1, -2147483647 - 2, 65536 * 65536 + 1
        ORVOPRINT 1 & 2 | 4 ^ 7 << 1 * 3 + 1 - 1 = 0

