// The binding set: which held keys and pad buttons give which port bits
// under a set, the conflicts the input dialog shows, and the settings' text
// form read back and refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gamepad.h"
#include "input/bindings.h"
#include "input/input.h"

namespace quelvan {
namespace {

// Key codes are bit numbers into key_states, which is how held() uses them, and not characters.
constexpr uint8_t kK = 0x43, kA = 0x3C, kSpace = 0x5E, kTop1 = 0x12, kRightArrow = 0x63, kS = 0x3D;

// Builds a keyboard state with just the listed keys down. Every other bit stays zero, so an empty
// list means no key is held.
key_info held(const std::vector<uint8_t>& keys) {
    key_info info{};
    // Bits count from the top of each byte: 0x43 is 67, so byte 67 / 8 = 8 and mask 0x80 >> 3 =
    // 0x10. The OR matters because keys can share a byte: 0x3C and 0x3D both fall in byte 7, as
    // 0x08 and 0x04.
    for (uint8_t key : keys) info.key_states[key / 8] |= uint8_t(0x80 >> (key % 8));
    return info;
}

// One row of the table: `change` edits a fresh copy of the fixed set, then `keys` and the button
// mask `pad` are held together. It is a plain function pointer, so its lambdas cannot capture. The
// last three fields are whole port values, so a stray bit fails a row as much as a missing one.
struct PortCase {
    const char* label;
    void (*change)(Bindings&);
    std::vector<uint8_t> keys;
    uint16_t pad;
    uint8_t f801, f803, f805;
};

// clang-format off
const PortCase kPortCases[] = {
    {"fixed_start_key", [](Bindings&) {}, {kTop1}, 0, 0, 0, kPortStart},
    {"fixed_pad_south", [](Bindings&) {}, {}, platform::kPadSouth, kPortButtonA, 0, 0},
    {"second_key_drives_its_input", [](Bindings& b) { b.inputs[kInputStart].keys[1] = kK; }, {kK}, 0, 0, 0, kPortStart},
    {"emptied_key_drives_nothing", [](Bindings& b) { b.inputs[kInputButtonA].keys[0] = kNoKey; }, {kSpace}, 0, 0, 0, 0},
    {"key_moved_to_another_input", [](Bindings& b) {
         // Emptying the old slot is what makes this a move. With Space left on Button A as well,
         // both inputs would be driven, as in shared_key_drives_both.
         b.inputs[kInputButtonA].keys[0] = kNoKey;
         b.inputs[kInputSelect].keys[0] = kSpace;
     }, {kSpace}, 0, 0, 0, kPortSelect},
    {"pad_button_rebound", [](Bindings& b) {
         // Button 4 and Start both report in f805, so north left in this slot would add a second
         // bit to the value expected below.
         b.inputs[kInputButton4].pads[0] = kNoPadButton;
         b.inputs[kInputStart].pads[1] = platform::kPadNorth;
     }, {}, platform::kPadNorth, 0, 0, kPortStart},
    {"pad_direction_as_button", [](Bindings& b) { b.inputs[kInputButtonB].pads[1] = platform::kPadUp; },
     {}, platform::kPadUp, kPortButtonB, kPortUp, 0},
    {"right_beats_a_bound_left", [](Bindings& b) { b.inputs[kInputLeft].keys[1] = kA; },
     {kA, kRightArrow}, 0, 0, kPortRight, 0},
    {"shared_key_drives_both", [](Bindings& b) { b.inputs[kInputButtonA].keys[1] = kTop1; },
     {kTop1}, 0, kPortButtonA, 0, kPortStart},
};
// clang-format on

class BindingPorts : public testing::TestWithParam<PortCase> {};

// The set goes to portValuesOf() as an argument, so these cases neither read nor change the active
// set and can run in any order.
TEST_P(BindingPorts, HeldKeysAndButtonsGiveTheBitsTheSetBindsThemTo) {
    const PortCase& c = GetParam();
    Bindings bindings = fixedBindings();
    c.change(bindings);
    const PortValues ports = portValuesOf(bindings, held(c.keys), c.pad);
    EXPECT_EQ(ports.f801, c.f801);
    EXPECT_EQ(ports.f803, c.f803);
    EXPECT_EQ(ports.f805, c.f805);
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, BindingPorts, testing::ValuesIn(kPortCases),
                         [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.label); });

// The input unit maps through the set it was given last, and starts from
// the fixed one.
TEST(ActiveBindings, ThePollUsesTheSetHandedOverAndTheFunctionKey) {
    // Holds only while nothing earlier in the process has left another set active.
    EXPECT_EQ(activeBindings(), fixedBindings());
    Bindings bindings = fixedBindings();
    bindings.inputs[kInputStart].keys[0] = kK;
    setActiveBindings(bindings);
    // Without a set argument portValuesOf() reads the active one. K now gives Start, and the
    // top-row 1 it replaced in slot 0 gives nothing.
    EXPECT_EQ(portValuesOf(held({kK}), 0).f805, kPortStart);
    EXPECT_EQ(portValuesOf(held({kTop1}), 0).f805, 0);
    setFunctionKey(kFunctionStart, kS);
    // The function key is expected in the second slot, beside the key in slot 0.
    EXPECT_EQ(activeBindings().inputs[kInputStart].keys[1], kS);
    EXPECT_EQ(portValuesOf(held({kS}), 0).f805, kPortStart);
    // The active set outlives this test, so the fixed one is put back. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    setActiveBindings(fixedBindings());
}

TEST(BindingConflicts, OneKeyOrButtonOnTwoInputsIsOneConflictOnBoth) {
    EXPECT_TRUE(conflictsOf(fixedBindings()).empty());
    Bindings bindings = fixedBindings();
    // Both edits fill a second slot and leave the first owner's binding in place, so each makes
    // one pair: Start with Button A over a key, then Button A with Up over a pad button.
    bindings.inputs[kInputButtonA].keys[1] = kTop1;           // Start's key
    bindings.inputs[kInputUp].pads[1] = platform::kPadSouth;  // Button A's button
    const std::vector<Conflict> conflicts = conflictsOf(bindings);
    // A shared code counts once for its pair, not once from either side. The ASSERT also stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].first, kInputStart);
    EXPECT_EQ(conflicts[0].second, kInputButtonA);
    EXPECT_FALSE(conflicts[0].pad);
    EXPECT_EQ(conflicts[0].code, kTop1);
    EXPECT_EQ(conflicts[1].first, kInputButtonA);
    EXPECT_EQ(conflicts[1].second, kInputUp);
    EXPECT_TRUE(conflicts[1].pad);
    // The last two arguments pick pad or key and then the slot. The answer is for that slot alone:
    // Button A's slot 1 clashes while its slot 0 does not.
    EXPECT_TRUE(inConflict(bindings, kInputStart, false, 0));
    EXPECT_TRUE(inConflict(bindings, kInputButtonA, false, 1));
    EXPECT_FALSE(inConflict(bindings, kInputButtonA, false, 0)) << "Space is Button A's alone";
    EXPECT_TRUE(inConflict(bindings, kInputUp, true, 1));
    EXPECT_FALSE(inConflict(bindings, kInputUp, true, 0));
}

// Covers the three things normalised() does to a binding: it drops a repeat, moves what is left to
// the first slot, and drops codes that are not a single key or button.
TEST(BindingConflicts, TheSameKeyTwiceOnOneInputIsDroppedNotAConflict) {
    InputBinding binding;
    binding.keys[0] = binding.keys[1] = kK;
    binding.pads[0] = binding.pads[1] = platform::kPadStart;
    const InputBinding cleaned = normalised(binding);
    EXPECT_EQ(cleaned.keys[0], kK);
    EXPECT_EQ(cleaned.keys[1], kNoKey);
    EXPECT_EQ(cleaned.pads[1], kNoPadButton);
    InputBinding secondOnly;
    secondOnly.keys[1] = kK;
    secondOnly.pads[1] = platform::kPadEast;
    EXPECT_EQ(normalised(secondOnly).keys[0], kK) << "what is left comes first";
    EXPECT_EQ(normalised(secondOnly).pads[0], platform::kPadEast);
    InputBinding bad;
    bad.keys[0] = 0x80;                                      // no key has it
    bad.pads[0] = platform::kPadStart | platform::kPadBack;  // two buttons in one
    // Equality with a default binding checks all the slots at once: both bad codes must become
    // empty, not be replaced by something near.
    EXPECT_EQ(normalised(bad), InputBinding{});
}

TEST(BindingText, EverySetReadsBackAsItWasWritten) {
    const Bindings fixed = fixedBindings();
    // The number is the key code in hexadecimal, so 0x12 is written as 12 and not as 18.
    EXPECT_EQ(bindingText(fixed.inputs[kInputStart]), "key:12 pad:start");
    InputBinding full;
    full.keys[0] = kK;
    full.keys[1] = 0x05;
    full.pads[0] = platform::kPadNorth;
    full.pads[1] = platform::kPadLeft;
    EXPECT_EQ(bindingText(full), "key:43 key:05 pad:north pad:left");
    // The empty binding is in the list on purpose: its text has to parse too, and give empty slots
    // back.
    for (const InputBinding& binding : {full, InputBinding{}, fixed.inputs[kInputButtonB]})
        EXPECT_EQ(parseBindingText(bindingText(binding)), binding) << bindingText(binding);
    EXPECT_EQ(parseBindingText("key:3d")->keys[0], 0x3D) << "either case of hexadecimal";
}

// A list written by hand without quotes comes back from the settings file
// joined by a comma and a space; a comma alone separates as well.
TEST(BindingText, ACommaSeparatesTwoEntriesAsASpaceDoes) {
    for (const char* text : {"key:12, key:3D pad:start", "key:12,key:3D pad:start", "key:12 key:3D, pad:start"})
        EXPECT_EQ(parseBindingText(text), parseBindingText("key:12 key:3D pad:start")) << '"' << text << '"';
}

// The grammar is strict: two hexadecimal digits for a key, a known name for a button, and exactly
// one separator between entries, with none at either end. A third key or button refuses the whole
// text instead of being dropped, since each kind has two slots.
TEST(BindingText, AnythingElseIsRefused) {
    for (const char* text : {"key:80",
                             "key:0",
                             "key:zz",
                             "key:",
                             "key:12x",
                             "pad:nose",
                             "pad:",
                             "junk",
                             "key:12 key:13 key:14",
                             "pad:start pad:back pad:east",
                             "key:12  key:13",
                             " key:12",
                             "key:12 ",
                             "key:12,",
                             "key:12, ",
                             ",key:12",
                             "key:12 ,key:13",
                             "key:12,,key:13",
                             "key:12,  key:13",
                             "key:12, key:13, key:14"})
        EXPECT_FALSE(parseBindingText(text)) << '"' << text << '"';
}

TEST(BindingLabels, EachInputHasItsNamesAndHoldsItsBit) {
    EXPECT_STREQ(inputLabel(kInputButtonA), "Button A");
    EXPECT_STREQ(inputSettingName(kInputButton3), "button_3");
    EXPECT_STREQ(padButtonLabel(platform::kPadWest), "West (X)");
    // The label belongs to one button, so a mask of two has none and gives null.
    EXPECT_EQ(padButtonLabel(platform::kPadWest | platform::kPadEast), nullptr);
    const Bindings fixed = fixedBindings();
    // Holds one input's first key at a time and looks at every input's bit, so a bit that two
    // inputs shared, or a name order that disagreed with the port bits, would show up off the
    // diagonal.
    for (int input = 0; input < kBoardInputs; ++input) {
        const PortValues ports = portValuesOf(fixed, held({fixed.inputs[input].keys[0]}), 0);
        for (int other = 0; other < kBoardInputs; ++other)
            EXPECT_EQ(holds(ports, other), other == input) << inputLabel(input) << " / " << inputLabel(other);
    }
}

}  // namespace
}  // namespace quelvan
