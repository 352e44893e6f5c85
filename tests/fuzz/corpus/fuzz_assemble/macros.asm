; macros: used before their definition, local labels, actual texts as items
        ORG $200
        PAIR(1 + 2, 3)          ; defined further on: expands from pass 2

ONE     MACRO (value)
here:     DW value, here        ; a local label per expansion
        MEND

PAIR    MACRO (a, b)
          DW a * b              ; the items 1 + 2 * 3, not 3 * 3
        MEND

        ONE($C0)
        LOOP 2
          ONE($C1)              ; one invocation line, two expansions
        LEND

BLOCK   MACRO (body)
          body
        MEND
        BLOCK({DW 1, (2)})      ; braces hold commas

WRAP    MACRO (kw)
          \kw 5, 6              ; a keyword built from a string
        MEND
        WRAP("DW")

NEST    MACRO (x)
          ONE(x + 1)            ; the caller's formal in an actual text
        MEND
        NEST($D0)
        ORVOPRINT "planted up to ", $
