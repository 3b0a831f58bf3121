/*
 * Loads the core as a shared library and plays host to it. The constructor looks up the entry
 * points, registers the callbacks and calls retro_init; after that the methods forward to the core
 * through the table in Api. While such a call runs, the core calls back into the free functions
 * here, which reach the object through `current`, answer from the fields a test has set and record
 * what the core sends. There is one such pointer, so callbacks go to the front end built last, and
 * that is the one to run.
 */
#include "front_end.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

RetroFrontEnd* current = nullptr;  // the callbacks have no user pointer

// The attribute has the compiler check callers' arguments against the format, which is parameter 2
// with its values from 3 on. A line longer than 2047 characters is cut by vsnprintf.
__attribute__((format(printf, 2, 3))) void logLine(retro_log_level level, const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::string text = line;
    // Takes off one trailing newline, so that tests compare the bare text.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    current->logLines.push_back(text);
    if (level == RETRO_LOG_ERROR) current->errorLines.push_back(text);
}

// The return value tells the core whether the call was answered. Calls not listed get false, so
// the core has to manage without them.
bool environment(unsigned command, void* data) {
    RetroFrontEnd& f = *current;
    switch (command) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback*>(data)->log = logLine;
        return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        // The array has no count: an entry with a null key ends it.
        for (auto* v = static_cast<const retro_variable*>(data); v->key; ++v) f.variables[v->key] = v->value;
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        // A negative setting stands for a front end that does not know the call: false is returned
        // and `data` stays untouched.
        if (f.optionsVersion < 0) return false;
        *static_cast<unsigned*>(data) = unsigned(f.optionsVersion);
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
        for (auto* d = static_cast<const retro_core_options_v2*>(data)->definitions; d->key; ++d) {
            RetroFrontEnd::Option& option = f.optionsV2[d->key];
            // The whole entry is replaced and its value list starts empty, so an option declared
            // twice does not collect its values twice. Null texts become empty strings, as
            // std::string cannot be built from null.
            option = {d->desc, d->info ? d->info : "", d->default_value ? d->default_value : "", {}};
            for (const retro_core_option_value* v = d->values; v->value; ++v) option.values.push_back(v->value);
        }
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Other formats are refused because videoRefresh() copies four bytes a pixel.
        return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* variable = static_cast<retro_variable*>(data);
        const auto found = f.options.find(variable->key);
        // The core gets a pointer into the string held in `options`, good until the test changes
        // or removes that entry. An option the test has not set gives null and false.
        variable->value = found == f.options.end() ? nullptr : found->second.c_str();
        return found != f.options.end();
    }
    // Reports no change, so an option set after the core has read its options is not announced
    // here.
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = false;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        f.messages.push_back(static_cast<const retro_message*>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
        f.messages.push_back(static_cast<const retro_message_ext*>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_SET_ROTATION:
        // A refusal leaves `rotation` as it was, -1 if none was accepted before.
        if (!f.acceptRotation) return false;
        f.rotation = int(*static_cast<const unsigned*>(data));
        return true;
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
        const auto* map = static_cast<const retro_memory_map*>(data);
        // The descriptors are copied but the memory they point to is not, so mappedByte() and
        // addressSpace() see the core's live bytes.
        f.memoryMap.assign(map->descriptors, map->descriptors + map->num_descriptors);
        return true;
    }
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        // Counted before the answer is chosen, so calls left unanswered count too.
        ++f.audioVideoAsked;
        if (f.audioVideo < 0) return false;
        *static_cast<int*>(data) = f.audioVideo;
        return true;
    case RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT:
        if (f.savestateContext < 0) return false;
        *static_cast<int*>(data) = f.savestateContext;
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        f.inputs.clear();
        for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d) f.inputs.push_back(*d);
        return true;
    default:
        return false;
    }
}

// Stores the picture without padding. `pitch` is in bytes and may exceed the row: 224 pixels take
// 896 bytes, and the next row starts at `pitch`, not at 896. GET_CAN_DUPE gets false from
// environment(), so the core has to pass a real picture every time and not null for a repeat.
void videoRefresh(const void* data, unsigned width, unsigned height, size_t pitch) {
    RetroFrontEnd& f = *current;
    f.width = width;
    f.height = height;
    f.frame.resize(size_t(width) * height);
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(f.frame.data() + size_t(y) * width, static_cast<const uint8_t*>(data) + y * pitch, width * 4);
}

// A frame is a left and a right sample, so 800 frames are 1600 values to check. Returning `frames`
// says that all were taken.
size_t audioBatch(const int16_t* samples, size_t frames) {
    for (size_t i = 0; i < 2 * frames; ++i) EXPECT_EQ(samples[i], 0) << "the board has no sound";
    current->samplesLastRun += frames;
    return frames;
}

void audioSample(int16_t, int16_t) { current->samplesLastRun += 1; }

void inputPoll() {}

// Port 0 reads `pad`, even if `otherPads` has an entry 0. Other ports without an entry read as
// idle.
int16_t inputState(unsigned port, unsigned device, unsigned index, unsigned id) {
    const auto other = current->otherPads.find(port);
    if (port != 0 && other == current->otherPads.end()) return 0;
    const quelvan::RetroPadState& pad = port == 0 ? current->pad : other->second;
    // The button's id is its bit number in the mask. The core asks for one button at a time, since
    // GET_INPUT_BITMASKS also gets false.
    if (device == RETRO_DEVICE_JOYPAD) return (pad.buttons >> id) & 1;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT)
        return id == RETRO_DEVICE_ID_ANALOG_X ? pad.stickX : pad.stickY;
    return 0;
}

template <class F>
F symbol(void* module, const char* name) {
    void* found = dlsym(module, name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<F>(found);
}

}  // namespace

// Each member takes its type from the declaration in libretro.h and its address from dlsym under
// the same name. The leading :: is needed to reach that declaration past the member being
// declared.
struct RetroFrontEnd::Api {
#define QUELVAN_RETRO_CALL(name) decltype(&::name) name = symbol<decltype(&::name)>(module, #name)
    explicit Api(void* module) : module(module) {}
    // Has to stay the first member: members are initialised in declaration order, and the lookups
    // below read it.
    void* module;
    QUELVAN_RETRO_CALL(retro_set_environment);
    QUELVAN_RETRO_CALL(retro_set_video_refresh);
    QUELVAN_RETRO_CALL(retro_set_audio_sample);
    QUELVAN_RETRO_CALL(retro_set_audio_sample_batch);
    QUELVAN_RETRO_CALL(retro_set_input_poll);
    QUELVAN_RETRO_CALL(retro_set_input_state);
    QUELVAN_RETRO_CALL(retro_init);
    QUELVAN_RETRO_CALL(retro_deinit);
    QUELVAN_RETRO_CALL(retro_load_game);
    QUELVAN_RETRO_CALL(retro_unload_game);
    QUELVAN_RETRO_CALL(retro_run);
    QUELVAN_RETRO_CALL(retro_reset);
    QUELVAN_RETRO_CALL(retro_serialize_size);
    QUELVAN_RETRO_CALL(retro_serialize);
    QUELVAN_RETRO_CALL(retro_unserialize);
    QUELVAN_RETRO_CALL(retro_get_memory_data);
    QUELVAN_RETRO_CALL(retro_get_memory_size);
    QUELVAN_RETRO_CALL(retro_get_system_av_info);
#undef QUELVAN_RETRO_CALL
};

RetroFrontEnd::RetroFrontEnd(int optionsVersion) : optionsVersion(optionsVersion) {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
    module_ = dlopen(QUELVAN_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        ADD_FAILURE() << dlerror();
        // With api_ null, load() answers false. The other calls use api_ unchecked, so a test
        // asserts on load() before it runs anything.
        return;
    }
    api_ = new Api(module_);
    // Comes before the callbacks are registered, because the core may call environment() from
    // inside retro_set_environment.
    current = this;
    api_->retro_set_environment(environment);
    api_->retro_set_video_refresh(videoRefresh);
    api_->retro_set_audio_sample(audioSample);
    api_->retro_set_audio_sample_batch(audioBatch);
    api_->retro_set_input_poll(inputPoll);
    api_->retro_set_input_state(inputState);
    api_->retro_init();
}

// The core is shut down while its code is still mapped, and `current` is cleared last because
// these calls may still log or make environment calls.
RetroFrontEnd::~RetroFrontEnd() {
    if (api_) {
        api_->retro_unload_game();
        api_->retro_deinit();
    }
    delete api_;
    if (module_) dlclose(module_);
    current = nullptr;
}

bool RetroFrontEnd::load(const std::string& path) {
    // Only the path is given, with no data, so the core opens the file itself. The pointer is good
    // for the length of this call.
    const retro_game_info game{path.c_str(), nullptr, 0, nullptr};
    return api_ && api_->retro_load_game(&game);
}

void RetroFrontEnd::unload() { api_->retro_unload_game(); }

void RetroFrontEnd::reset() { api_->retro_reset(); }

void RetroFrontEnd::run(int frames) {
    // The count covers the whole call, not one frame: 60 frames of 800 samples give 48000.
    samplesLastRun = 0;
    for (int i = 0; i < frames; ++i) api_->retro_run();
}

size_t RetroFrontEnd::serializeSize() const { return api_->retro_serialize_size(); }

std::vector<uint8_t> RetroFrontEnd::serialize() const {
    std::vector<uint8_t> state;
    EXPECT_TRUE(trySerialize(state));
    return state;
}

bool RetroFrontEnd::trySerialize(std::vector<uint8_t>& state) const {
    // Asks for the size afresh and fills with zeros, so on a refusal `state` still has that size.
    state.assign(serializeSize(), 0);
    return api_->retro_serialize(state.data(), state.size());
}

bool RetroFrontEnd::unserialize(const std::vector<uint8_t>& state) {
    return api_->retro_unserialize(state.data(), state.size());
}

// Returns a copy, which stays as it was when the machine runs on. A null pointer gives an empty
// vector whatever the size says.
std::vector<uint8_t> RetroFrontEnd::systemRam() const {
    const auto* data = static_cast<const uint8_t*>(systemRamData());
    const size_t size = systemRamSize();
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

const void* RetroFrontEnd::systemRamData() const { return api_->retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM); }

size_t RetroFrontEnd::systemRamSize() const { return api_->retro_get_memory_size(RETRO_MEMORY_SYSTEM_RAM); }

// Finds the descriptor whose half-open range holds the address. With one starting at 0xC000,
// address 0xC010 gives its pointer plus 0x10; an address in no range gives null. The result points
// into the core's memory, so writing through it changes the machine.
uint8_t* RetroFrontEnd::mappedByte(size_t address) const {
    for (const retro_memory_descriptor& d : memoryMap)
        if (d.start <= address && address < d.start + d.len) return static_cast<uint8_t*>(d.ptr) + (address - d.start);
    return nullptr;
}

// Joins the regions in the map's order and leaves out the gaps between them, so an index here is
// not an address.
std::vector<uint8_t> RetroFrontEnd::addressSpace() const {
    std::vector<uint8_t> bytes;
    for (const retro_memory_descriptor& d : memoryMap) {
        const auto* p = static_cast<const uint8_t*>(d.ptr);
        bytes.insert(bytes.end(), p, p + d.len);
    }
    return bytes;
}

retro_system_av_info RetroFrontEnd::avInfo() const {
    retro_system_av_info info{};
    api_->retro_get_system_av_info(&info);
    return info;
}

std::string demoArchive() { return std::string(QUELVAN_BINARY_DIR) + "/demo-roms.zip"; }
std::string demoFolder() { return std::string(QUELVAN_BINARY_DIR) + "/roms"; }
