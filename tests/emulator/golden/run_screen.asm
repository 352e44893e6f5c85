; Paints the whole display with palette entry 1, made red.
        org 0
        ld r1,#$200000          ; the displayed RAM (video base 0)
        ld r2,#60000            ; words on one screen at four bits a pixel
        ld r3,#$11111111
        ld r4,#$2301
        ld r5,#$3F
        ld [r4],r5              ; palette entry 1: red
fill:
        ld [r1]+,r3
        dec r2
        br nz fill
done:
        br done
