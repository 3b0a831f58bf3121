; uint16_t sum_bytes(const uint8_t *bytes, uint16_t count)
;
; The 16-bit sum of count bytes (1-65535). Called from C with the
; compiler's register convention: bytes in HL, count in DE, the sum
; returned in DE. About 46 T-states a byte.

        .module checksum
        .globl  _sum_bytes

        .area   _CODE
_sum_bytes::
        ; B counts the bytes of the current 256-byte round, C the rounds
        ; left; a partial round comes first.
        ld      b, e
        ld      c, d
        ld      a, e
        or      a, a
        jr      z, 1$
        inc     c
1$:
        ld      de, #0
2$:
        ld      a, (hl)
        inc     hl
        add     a, e
        ld      e, a
        jr      nc, 3$
        inc     d
3$:
        djnz    2$
        dec     c
        jr      nz, 2$
        ret
