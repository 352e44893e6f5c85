; a counting loop, disassembled back from the image
counter reg 5
        org 0
start:  ld counter, #10
again:  dec counter
        jr nz again
        add r6, counter, #$12345
        jr start
