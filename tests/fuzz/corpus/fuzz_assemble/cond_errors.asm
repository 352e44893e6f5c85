; the directives' own errors
        ELSE
        ENDIF
        UNTIL 1
        WEND
        LEND
        NEXT
        SWITCH 1.5
          CASE 1
        ENDSWITCH
        CASE 2
        IF 1
        ELSE
        ELSE
        ENDIF
BAD1    MACRO (1)
        MEND
BAD2    MACRO (a, a)
        MEND
TWO     MACRO (a, b)
          DW a, b
        MEND
        TWO(1, 2, 3)
        TWO(1)
        TWO(, 2)
        MEND
INNER   MACRO ()
          DW 1 +
        MEND
OUTER   MACRO ()
          INNER()
        MEND
        OUTER()
        LOOP 2
