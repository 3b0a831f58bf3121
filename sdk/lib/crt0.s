; The kit's start-up code for a C program on the board (the demo's too):
; the reset and interrupt entry points, the stack, the C run-time's static
; data, then main().
;
; The board resets into 0000 with interrupts off. Its only interrupt is the
; frame interrupt at the start of every frame, taken only in interrupt mode
; 1 with interrupts on, at 0038: the handler counts frames into
; qv_frame_ticks, the first byte of work RAM, and a program's main loop
; waits for the count to move (qv_wait_frame in quelvan.h). Should main()
; return, the CPU halts between frames for good.
;
; Link it first (quelvan.mk does): its list of areas fixes the layout of
; the program, code from the code location (0100) and the statics in work
; RAM from the data location (C000).

        .module crt0
        .globl  _main
        .globl  _qv_frame_ticks
        .globl  ___sdcc_call_hl

STACK_TOP       = 0xF000        ; top of work RAM E800-EFFF, grows down
DATA_START      = 0xC000        ; work RAM C000-CFFF holds the C statics
DATA_SIZE       = 0x1000

        .area   _HEADER (ABS)

        .org    0x0000
        di
        ld      sp, #STACK_TOP
        jp      start

        .org    0x0038
frame_interrupt:
        push    af
        ld      a, (_qv_frame_ticks)
        inc     a
        ld      (_qv_frame_ticks), a
        pop     af
        ei
        reti

        .org    0x0066
        retn                    ; no NMI is wired on this board

; The order of the areas is the order the linker lays them out in: code and
; the initial values of statics in ROM from the code location, the statics
; themselves in RAM from the data location.
        .area   _CODE
        .area   _HOME
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP

        .area   _DATA
_qv_frame_ticks:
        .ds     1

        .area   _CODE
start:
        im      1
        ; Statics without an initial value start at zero: clear the whole
        ; data area rather than trusting what the RAM held at power-on.
        ld      hl, #DATA_START
        ld      de, #DATA_START + 1
        ld      bc, #DATA_SIZE - 1
        ld      (hl), #0
        ldir
        ; Statics with an initial value: copy the values from ROM.
        ld      bc, #l__INITIALIZER
        ld      a, b
        or      a, c
        jr      z, 1$
        ld      de, #s__INITIALIZED
        ld      hl, #s__INITIALIZER
        ldir
1$:
        call    gsinit
        ei
        call    _main
2$:
        halt
        jr      2$

; The compiler calls through a function pointer by calling this with the
; target in HL (here for programs linked without SDCC's library, as the
; demo is).
___sdcc_call_hl:
        jp      (hl)

        .area   _GSINIT
gsinit:
        .area   _GSFINAL
        ret
