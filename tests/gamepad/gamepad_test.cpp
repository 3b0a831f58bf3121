// The game controller as the board sees it: pad inputs through the real
// poll (acquire_keyboard) into the three ports, the stick's dead zone, the
// enable and focus switches, and pads plugged in and out while held.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "gamepad_sdl/gamepad_sdl.h"
#include "host/gamepad.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "virtual_pad.h"

namespace {

// Key codes for set_key_state. In the ports the left key sets 0x01 of f803 and the space key 0x02
// of f801.
constexpr uint8_t kLeftKey = 0x61, kSpaceKey = 0x5E;
// Sint16 reaches one step further down than up, so full left or up is -32768, a value whose
// negation does not fit the type.
constexpr Sint16 kFull = 32767, kFullBack = -32768;
// The edge is the same on both sides: 16384 and -16384 give nothing, 16385 and -16385 give a
// direction.
constexpr Sint16 kDeadZoneEdge = 16384;  // the last value that gives no direction

struct Axis {
    SDL_GameControllerAxis axis;
    Sint16 value;
};

// One row of the input table: what is held together, and the three ports expected from it in the
// order f801, f803, f805. A port with nothing held reads 0xF0, and held inputs set bits in the low
// half.
struct PadCase {
    const char* label;
    std::vector<SDL_GameControllerButton> buttons;
    std::vector<Axis> axes;
    Ports ports;
};

// GoogleTest finds this overload through the argument's type and prints the label for a failed
// case instead of the raw bytes of the struct.
void PrintTo(const PadCase& c, std::ostream* out) { *out << c.label; }

// GoogleTest builds a new fixture object for each test, so the pad member is plugged in before
// SetUp and destroyed after TearDown.
class PadTest : public testing::Test {
protected:
    void SetUp() override {
        release_all_keys();
        // Key assignments outlive a test, so each one starts from the same setting.
        for (int f = 0; f < quelvan::kBoardFunctions; ++f) quelvan::setFunctionKey(f, 0);
        // A fatal failure here skips the test body. Without a pad the cases that expect idle ports
        // could pass without testing anything.
        ASSERT_TRUE(pad.plugged());
    }
    void TearDown() override {
        release_all_keys();
        platform::setGamepadEnabled(false);
        platform::setGamepadFocus(false);
    }
    void hold(const PadCase& c) {
        for (SDL_GameControllerButton b : c.buttons) pad.press(b);
        for (const Axis& a : c.axes) pad.move(a.axis, a.value);
    }

    VirtualPad pad;
};

// The parameter is added in a class of its own because PadTest also serves plain TEST_F tests,
// which cannot use a parameterized fixture.
class PadInputs : public PadTest, public testing::WithParamInterface<PadCase> {};

TEST_P(PadInputs, HeldInputsSetTheirBits) {
    hold(GetParam());
    EXPECT_EQ(pollPorts(), GetParam().ports);
    // The second poll shows that bits follow the pad's present state and do not stay set once
    // seen.
    pad.releaseAll();
    EXPECT_EQ(pollPorts(), kIdlePorts) << "after letting go";
}

using B = SDL_GameControllerButton;
// On f803 left is 0x01, right 0x02, down 0x04 and up 0x08. Up and right add to 0xFA, but opposites
// do not add: left with right reads 0xF2, not 0xF3, and up with down reads 0xF4, not 0xFC.
constexpr B kDpadLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr B kDpadUp = SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
// These two are 0x01 and 0x02 of f805, where west and north are 0x04 and 0x08, so all four
// together read 0xFF.
constexpr B kStart = SDL_CONTROLLER_BUTTON_START, kBack = SDL_CONTROLLER_BUTTON_BACK;
// East is 0x01 and south 0x02 of f801, so both read 0xF3.
constexpr B kSouth = SDL_CONTROLLER_BUTTON_A, kEast = SDL_CONTROLLER_BUTTON_B;
constexpr B kWest = SDL_CONTROLLER_BUTTON_X, kNorth = SDL_CONTROLLER_BUTTON_Y;
// SDL's vertical axis grows downwards, so a positive value is down and a negative one up. The
// right stick and the triggers must set no bit.
constexpr SDL_GameControllerAxis kX = SDL_CONTROLLER_AXIS_LEFTX, kY = SDL_CONTROLLER_AXIS_LEFTY;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pad, PadInputs,
    testing::Values(
        PadCase{"nothing", {}, {}, kIdlePorts},
        PadCase{"dpad_left", {kDpadLeft}, {}, {0xF0, 0xF1, 0xF0}},
        PadCase{"dpad_right", {kDpadRight}, {}, {0xF0, 0xF2, 0xF0}},
        PadCase{"dpad_down", {kDpadDown}, {}, {0xF0, 0xF4, 0xF0}},
        PadCase{"dpad_up", {kDpadUp}, {}, {0xF0, 0xF8, 0xF0}},
        PadCase{"dpad_left_and_right", {kDpadLeft, kDpadRight}, {}, {0xF0, 0xF2, 0xF0}},
        PadCase{"dpad_up_and_down", {kDpadUp, kDpadDown}, {}, {0xF0, 0xF4, 0xF0}},
        PadCase{"dpad_up_and_right", {kDpadUp, kDpadRight}, {}, {0xF0, 0xFA, 0xF0}},
        PadCase{"stick_left", {}, {{kX, kFullBack}}, {0xF0, 0xF1, 0xF0}},
        PadCase{"stick_right", {}, {{kX, kFull}}, {0xF0, 0xF2, 0xF0}},
        PadCase{"stick_down", {}, {{kY, kFull}}, {0xF0, 0xF4, 0xF0}},
        PadCase{"stick_up", {}, {{kY, kFullBack}}, {0xF0, 0xF8, 0xF0}},
        PadCase{"stick_down_left", {}, {{kX, -30000}, {kY, 30000}}, {0xF0, 0xF5, 0xF0}},
        PadCase{"stick_right_in_dead_zone", {}, {{kX, kDeadZoneEdge}}, kIdlePorts},
        PadCase{"stick_left_in_dead_zone", {}, {{kX, -kDeadZoneEdge}}, kIdlePorts},
        PadCase{"stick_down_in_dead_zone", {}, {{kY, kDeadZoneEdge}}, kIdlePorts},
        PadCase{"stick_up_in_dead_zone", {}, {{kY, -kDeadZoneEdge}}, kIdlePorts},
        PadCase{"stick_right_past_dead_zone", {}, {{kX, kDeadZoneEdge + 1}}, {0xF0, 0xF2, 0xF0}},
        PadCase{"stick_left_past_dead_zone", {}, {{kX, -kDeadZoneEdge - 1}}, {0xF0, 0xF1, 0xF0}},
        PadCase{"stick_down_past_dead_zone", {}, {{kY, kDeadZoneEdge + 1}}, {0xF0, 0xF4, 0xF0}},
        PadCase{"stick_up_past_dead_zone", {}, {{kY, -kDeadZoneEdge - 1}}, {0xF0, 0xF8, 0xF0}},
        PadCase{"dpad_left_stick_right", {kDpadLeft}, {{kX, kFull}}, {0xF0, 0xF2, 0xF0}},
        PadCase{"dpad_up_stick_down", {kDpadUp}, {{kY, kFull}}, {0xF0, 0xF4, 0xF0}},
        PadCase{"right_stick_and_triggers", {},
                {{SDL_CONTROLLER_AXIS_RIGHTX, kFull}, {SDL_CONTROLLER_AXIS_RIGHTY, kFull},
                 {SDL_CONTROLLER_AXIS_TRIGGERLEFT, kFull}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kFull}},
                kIdlePorts},
        PadCase{"start", {kStart}, {}, {0xF0, 0xF0, 0xF1}},
        PadCase{"back", {kBack}, {}, {0xF0, 0xF0, 0xF2}},
        PadCase{"west", {kWest}, {}, {0xF0, 0xF0, 0xF4}},
        PadCase{"north", {kNorth}, {}, {0xF0, 0xF0, 0xF8}},
        PadCase{"start_back_west_north", {kStart, kBack, kWest, kNorth}, {}, {0xF0, 0xF0, 0xFF}},
        PadCase{"east", {kEast}, {}, {0xF1, 0xF0, 0xF0}},
        PadCase{"south", {kSouth}, {}, {0xF2, 0xF0, 0xF0}},
        PadCase{"south_and_east", {kSouth, kEast}, {}, {0xF3, 0xF0, 0xF0}},
        PadCase{"buttons_without_a_bit",
                {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                 SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
                {},
                kIdlePorts},
        PadCase{"one_of_each_port", {kSouth, kDpadUp, kNorth}, {}, {0xF2, 0xF8, 0xF8}}),
    [](const testing::TestParamInfo<PadCase>& info) { return std::string(info.param.label); });
// clang-format on

// The keys and the pad hold the same bits, under the same rules.
TEST_F(PadTest, KeysAndPadAddUp) {
    // Left alone would read 0xF1. The rule for opposites is applied across both devices, so the
    // pad's right leaves 0xF2.
    set_key_state(kLeftKey, true);
    pad.press(kDpadRight);
    EXPECT_EQ(pollPorts().f803, 0xF2) << "right beats left, whichever holds it";
    set_key_state(kSpaceKey, true);
    pad.press(kEast);
    EXPECT_EQ(pollPorts().f801, 0xF3);
    pad.releaseAll();
    // The left key was held all along, so its bit comes back as soon as the pad's right no longer
    // overrides it.
    EXPECT_EQ(pollPorts(), (Ports{0xF2, 0xF1, 0xF0})) << "the keys alone";
}

TEST_F(PadTest, ADisabledPadIsIgnored) {
    pad.press(kStart);
    pad.press(kDpadDown);
    platform::setGamepadEnabled(false);
    EXPECT_EQ(pollPorts(), kIdlePorts);
    set_key_state(kLeftKey, true);
    EXPECT_EQ(pollPorts().f803, 0xF1) << "the keyboard drives the board either way";
    // A left key still down would add 0x01 to the pad's down and turn the expected 0xF4 into 0xF5.
    release_all_keys();
    platform::setGamepadEnabled(true);
    // The buttons were never let go, so enabling the pad again brings them back without a new
    // press.
    EXPECT_EQ(pollPorts(), (Ports{0xF0, 0xF4, 0xF1}));
}

TEST_F(PadTest, AnUnfocusedPadIsIgnored) {
    pad.press(kSouth);
    // This poll proves that the pad is being read, so the idle ports that follow come from the
    // loss of focus.
    EXPECT_EQ(pollPorts().f801, 0xF2);
    platform::setGamepadFocus(false);
    EXPECT_EQ(pollPorts(), kIdlePorts);
    platform::setGamepadFocus(true);
    EXPECT_EQ(pollPorts().f801, 0xF2);
}

TEST_F(PadTest, UnpluggingReleasesWhatThePadHeld) {
    pad.press(kDpadRight);
    pad.press(kNorth);
    pad.press(kEast);
    // One input is held on each port, so a port left uncleared after the unplugging would show.
    ASSERT_EQ(pollPorts(), (Ports{0xF1, 0xF2, 0xF8}));
    pad.unplug();
    EXPECT_EQ(pollPorts(), kIdlePorts);
    // A further poll must not bring back the old bits once the pad has been found gone.
    EXPECT_EQ(pollPorts(), kIdlePorts);
}

TEST_F(PadTest, APadPluggedInWhileHeldCountsAtTheNextPoll) {
    pad.unplug();
    // This poll lets the reader notice that the first pad is gone before another appears.
    EXPECT_EQ(pollPorts(), kIdlePorts);
    VirtualPad second;
    // All three inputs are set before the test polls again, so they must be picked up from the
    // pad's state when it is taken. Up and left give 0xF8 + 0x01 = 0xF9.
    second.press(kDpadUp);
    second.move(kX, kFullBack);
    second.press(kBack);
    EXPECT_EQ(pollPorts(), (Ports{0xF0, 0xF9, 0xF2}));
}

TEST_F(PadTest, TheFirstPadDrivesUntilItIsUnplugged) {
    EXPECT_EQ(pollPorts(), kIdlePorts);  // the first pad is taken
    VirtualPad second;
    second.press(kStart);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "a second pad is not read";
    pad.press(kWest);
    // Start is still held on the second pad; if both were read, this would be 0xF5.
    EXPECT_EQ(pollPorts().f805, 0xF4);
    pad.unplug();
    // Start has been down since before the takeover and counts at once, while the 0x04 of the
    // unplugged pad is gone.
    EXPECT_EQ(pollPorts().f805, 0xF1) << "the remaining pad takes over";
}

// The defaulted comparison lets whole lists be checked at once, so order, names and number of
// calls are all tested.
struct PadChange {
    std::string name;
    bool connected;
    bool operator==(const PadChange&) const = default;
};
// The listener is a free function without access to the fixture, so its record lives here and must
// be emptied before use.
std::vector<PadChange> padChanges;
void keepPadChange(const std::string& name, bool connected) { padChanges.push_back({name, connected}); }

// The listener hears each pad taken up and each one found gone, by name,
// once each, however many polls follow.
TEST_F(PadTest, APadTakenUpOrGoneIsToldByName) {
    pad.unplug();
    // The loss of the fixture's own pad is polled away before the listener is set, so it cannot
    // appear in the list.
    EXPECT_EQ(pollPorts(), kIdlePorts);
    padChanges.clear();
    platform::setGamepadChangeListener(keepPadChange);
    {
        VirtualPad second;
        EXPECT_EQ(pollPorts(), kIdlePorts);
        EXPECT_EQ(pollPorts(), kIdlePorts);
        // The name is asked for while the pad is in use and kept, since the later message about
        // its loss must carry the same one.
        const std::string name = platform::sdlGamepadName();
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(padChanges, (std::vector<PadChange>{{name, true}}));
        second.unplug();
        EXPECT_EQ(pollPorts(), kIdlePorts);
        EXPECT_EQ(pollPorts(), kIdlePorts);
        // The list is not cleared in between: after four polls it holds exactly one entry for the
        // arrival and one for the loss.
        EXPECT_EQ(padChanges, (std::vector<PadChange>{{name, true}, {name, false}}));
    }
    platform::setGamepadChangeListener(nullptr);
}

// SDL is started on the thread of the first poll; the emulation thread that
// polls later (after a restart, another one) is not that thread.
TEST_F(PadTest, PollsFromAnotherThreadSeeThePad) {
    pad.press(kSouth);
    // Starts as zeros, which cannot pass for the expected 0xF2 if the poll stores nothing.
    Ports seen{};
    std::thread other([&] { seen = pollPorts(); });
    // Joining first makes the other thread's write to seen visible here and rules out a data race.
    other.join();
    EXPECT_EQ(seen.f801, 0xF2);
}

// SDL runs for game controllers and what they need, nothing more: no video
// (whose events would have to be pumped on one thread), no audio, and the
// program's handling of Ctrl+C and the termination signal stays its own.
TEST_F(PadTest, SdlStartsForGameControllersAlone) {
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // SDL_WasInit returns those of the given flags that are running, so zero means none of the
    // four. Joystick and events are not listed because SDL starts them along with game
    // controllers.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_HAPTIC | SDL_INIT_SENSOR), 0u);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action;
        // With a null new action, sigaction changes nothing and only reports the handler in place.
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        // SDL's event start-up puts its own handler in place of the default for these two signals
        // unless a hint forbids it.
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

}  // namespace
