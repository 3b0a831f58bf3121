; Start-up of the demo program: the reset and interrupt entry points, the
; stack, the C run-time's static data, then main().
;
; The board resets into 0000 with interrupts off. Its only interrupt is the
; frame interrupt, taken in interrupt mode 1 at 0038 once per frame; the
; handler just counts frames, and the program's main loop waits for the
; count to move (see wait_frame in main.c).

        .module crt0
        .globl  _main
        .globl  _frame_ticks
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
        ld      a, (_frame_ticks)
        inc     a
        ld      (_frame_ticks), a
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
; target in HL.
___sdcc_call_hl:
        jp      (hl)

        .area   _GSINIT
gsinit:
        .area   _GSFINAL
        ret
