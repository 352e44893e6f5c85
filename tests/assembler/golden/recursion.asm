; a macro that invokes itself without end
DEEP    MACRO (x)
          DEEP(x)
        MEND
        DEEP(1)
