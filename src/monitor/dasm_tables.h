// The disassembler's five template tables, one template per opcode byte.
//
// DasmZ80 picks a table by the instruction's prefix and copies the template
// into its output, expanding the placeholder characters on the way:
//   ' '  padding that starts the operands in column 5
//   B    next operand byte, "$%02x"          W  next operand word, "$%04x"
//   R    relative target of the next byte   I  "ix" or "iy"
//   X    "(ix+$dd)" from the next byte      Y  as X, from the DD CB displacement
//   !    whole line "db     $ed,$xx"        @  whole line "db     $dd"
//   #    whole line "db     $dd,$cb,$xx"
// Everything else (lower-case letters, digits, ",()'") stands for itself.
// The cells of the prefix bytes themselves (CB, DD, ED, FD in the main table,
// CB in the index table) are never reached and hold "".
//
// Exposed in a header of its own so that tests can check the tables as data.
#pragma once

extern const char* const mnemonic_main[256];   // unprefixed opcodes
extern const char* const mnemonic_cb[256];     // CB xx
extern const char* const mnemonic_ed[256];     // ED xx
extern const char* const mnemonic_xx[256];     // DD xx / FD xx
extern const char* const mnemonic_xx_cb[256];  // DD CB d xx / FD CB d xx
