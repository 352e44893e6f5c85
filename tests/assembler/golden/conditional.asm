; conditional assembly, loops and SWITCH, planting what they choose
        ORG $100
level   = 2
        IF level == 1
          DW 1
        ELIF level == 2
          DW 2                  ; chosen
        ELSE
          DW 3
        ENDIF
        IF 0
          IF 1                  ; nested: its ELSE does not end the skip
          ELSE
            DW $BAD
          ENDIF
        ELSEIF 1
          DW $E1
        ENDIF

        LOOP 3
          DW $AA
        LEND
        LOOP 0
          DW $BAD
        ENDL
        FOR i = 1 TO 3
          DW i * $10
        NEXT
        FOR i = 3 TO 1 STEP -1
          DW i
        FEND
        ORVOPRINT "i after the loop: ", i
n       = 0
        REPEAT
n         = n + 1
        UNTIL n == 2
        WHILE n < 4
n         = n + 1
          DW n
        WEND
        FOR top = $7FFFFFFE TO $7FFFFFFF     ; ends at the top of the range
          DW top
        NEXT

        SWITCH 7
          CASE 1
            DW $BAD
            ENDCASE
          CASE 5 .. 9
            DW $59              ; chosen
            ENDCASE
          DEFAULT
            DW $BAD
        ENDSWITCH
        SWITCH "red"
          (* CASE "red" inside a comment is no CASE *)
          CASE "Red"
            DW $BAD
          CASE "red"
            DW "r"
          DEFAULT
            DW "d"              ; no ENDCASE above: runs on
        ENDSWITCH
        ORVOPRINT "done"
