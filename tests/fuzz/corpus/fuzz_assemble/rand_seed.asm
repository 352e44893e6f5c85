; RAND as a statement, with and without a usable operand
        RAND 4357
        DEFW RAND, RAND
seed:   RAND seed * 3 + RAND
        DEFW RAND
        RAND
        RAND "text"
