; Echoes every byte the UART receives and counts them on the LEDs.
        org 0
        br start
        org 8
        reti                    ; vertical blank
        reti                    ; UART auxiliary
        reti                    ; UART transmitter
        reti                    ; timer
        nop
        nop
        nop
        br received             ; UART receive
start:
        ld r1,#$2000            ; UART data; control one word up
        ld r2,#$2030            ; LED register
        ld r5,#2
        ld 1[r1],r5             ; receive on
idle:
        br idle
received:
        ld r4,[r1]
        ld [r1],r4
        inc r3
        ld [r2],r3
        reti
