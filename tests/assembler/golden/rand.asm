; the RAND statement seeds the generator: the same words in every pass and
; in every assembly, whatever seed the run drew
        RAND 4357
        DEFW RAND, RAND
        NOFLOW
here:   RAND here + $1105 - 2   ; an expression seeds too: 4357 again
        DEFW RAND
