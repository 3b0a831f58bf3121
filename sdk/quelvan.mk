# quelvan.mk: make rules for a program for the Quelvan board, from the kit.
#
# A project's Makefile sets what it is made of and includes this file:
#
#   NAME    := hello                 # the set: build/hello.zip, build/roms/
#   SOURCES := main.c                # C files; ASM_SOURCES for sdasz80 ones
#   CHARS   := art/font.png          # text layer pictures (CHARS_FIRST: first number)
#   LOWER   := art/ground.png        # lower background tiles (LOWER_FIRST)
#   UPPER   := art/sky.png           # upper background tiles (UPPER_FIRST)
#   BANKS   := data/banks.bin        # the banked ROM from bank 0 (optional)
#   include $(QUELVAN_SDK)/quelvan.mk
#
# `make` builds the set, `make run` starts it in Quelvan, `make clean`
# removes build/. Each picture list also gives a header of its first
# picture's colours, build/chars_palette.h, build/lower_palette.h and
# build/upper_palette.h (arrays chars_palette, ...), for qv_set_colours.
# The linker's symbol file goes beside the set, where the debugger finds it.
# Paths must not hold spaces.

QUELVAN_SDK ?= $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
SDCC ?= sdcc
SDASZ80 ?= sdasz80
QUELVAN_TILES ?= quelvan-tiles
QUELVAN_PACK ?= quelvan-pack
QUELVAN ?= quelvan
BUILD ?= build

# Code from 0100, past the reset and interrupt entry points; the C statics
# in work RAM from C000 (see crt0.s).
CODE_LOC ?= 0x0100
DATA_LOC ?= 0xC000
Z80_CFLAGS ?= -mz80 --std-sdcc11 --opt-code-speed
Z80_LDFLAGS ?= -mz80 --no-std-crt0 --code-loc $(CODE_LOC) --data-loc $(DATA_LOC)
CHARS_FIRST ?= 0
LOWER_FIRST ?= 0
UPPER_FIRST ?= 0

quelvan_objects := $(BUILD)/crt0.rel $(SOURCES:%.c=$(BUILD)/%.rel) $(ASM_SOURCES:%.s=$(BUILD)/%.rel)
quelvan_palettes := $(if $(CHARS),$(BUILD)/chars_palette.h) $(if $(LOWER),$(BUILD)/lower_palette.h) \
                    $(if $(UPPER),$(BUILD)/upper_palette.h)
quelvan_graphics := $(if $(CHARS),--chars $(BUILD)/chars.bin) $(if $(LOWER),--lower $(BUILD)/lower.bin) \
                    $(if $(UPPER),--upper $(BUILD)/upper.bin)
quelvan_set := $(BUILD)/$(NAME).zip

.PHONY: all run clean
all: $(quelvan_set)

ifeq ($(strip $(NAME)),)
$(error NAME is not set: the Makefile names the program before including quelvan.mk)
endif

$(BUILD):
	mkdir -p $@

$(BUILD)/crt0.rel: $(QUELVAN_SDK)/lib/crt0.s | $(BUILD)
	$(SDASZ80) -plosgff -o $@ $<

$(BUILD)/%.rel: %.c $(wildcard *.h) $(QUELVAN_SDK)/include/quelvan.h $(quelvan_palettes) | $(BUILD)
	@mkdir -p $(dir $@)
	$(SDCC) $(Z80_CFLAGS) -I$(QUELVAN_SDK)/include -I$(BUILD) -c -o $@ $<

$(BUILD)/%.rel: %.s | $(BUILD)
	@mkdir -p $(dir $@)
	$(SDASZ80) -plosgff -o $@ $<

# crt0 first: its list of areas fixes the layout.
$(BUILD)/$(NAME).ihx: $(quelvan_objects)
	$(SDCC) $(Z80_LDFLAGS) -o $@ $(quelvan_objects)

$(BUILD)/chars.bin $(BUILD)/chars_palette.h &: $(CHARS) | $(BUILD)
	$(QUELVAN_TILES) chars --first $(CHARS_FIRST) --palette $(BUILD)/chars_palette.h --out $(BUILD)/chars.bin $(CHARS)

$(BUILD)/lower.bin $(BUILD)/lower_palette.h &: $(LOWER) | $(BUILD)
	$(QUELVAN_TILES) tiles --first $(LOWER_FIRST) --palette $(BUILD)/lower_palette.h --out $(BUILD)/lower.bin $(LOWER)

$(BUILD)/upper.bin $(BUILD)/upper_palette.h &: $(UPPER) | $(BUILD)
	$(QUELVAN_TILES) tiles --first $(UPPER_FIRST) --palette $(BUILD)/upper_palette.h --out $(BUILD)/upper.bin $(UPPER)

$(quelvan_set): $(BUILD)/$(NAME).ihx $(quelvan_palettes) $(BANKS)
	$(QUELVAN_PACK) --program $(BUILD)/$(NAME).ihx $(if $(BANKS),--banks $(BANKS)) $(quelvan_graphics) \
	    --symbols $(BUILD)/$(NAME).noi --out $(BUILD)/roms --archive $@

run: $(quelvan_set)
	$(QUELVAN) --boot $(quelvan_set)

clean:
	rm -rf $(BUILD)
