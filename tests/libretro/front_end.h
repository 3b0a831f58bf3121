// A libretro front end of the tests' own, for what RetroArch cannot be
// asked unattended: it loads quelvan_libretro.so with dlopen and calls the
// API as RetroArch does (set the callbacks, init, load, run, serialize,
// unserialize), answering the environment calls the core makes. It keeps
// the last frame, the samples of the last run, the core's messages and log
// lines, the memory map it was given and the rotation it was asked for;
// the pads' inputs come from `pad` and `otherPads`, the core options from
// `options`.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libretro/retro_input.h"

class RetroFrontEnd {
public:
    // Opens the module and calls retro_init; the test fails when it cannot.
    // `optionsVersion` is the answer to GET_CORE_OPTIONS_VERSION, which the
    // core asks at once (-1: the call is not answered).
    explicit RetroFrontEnd(int optionsVersion = -1);
    ~RetroFrontEnd();
    RetroFrontEnd(const RetroFrontEnd&) = delete;
    RetroFrontEnd& operator=(const RetroFrontEnd&) = delete;

    bool load(const std::string& path);
    void unload();
    void run(int frames = 1);
    void reset();
    size_t serializeSize() const;
    std::vector<uint8_t> serialize() const;
    // What retro_serialize answers, the bytes in `state` (of the size asked).
    bool trySerialize(std::vector<uint8_t>& state) const;
    bool unserialize(const std::vector<uint8_t>& state);
    // The system RAM the core shows, and the whole address space through
    // its memory map (empty when it gave none).
    std::vector<uint8_t> systemRam() const;
    const void* systemRamData() const;
    size_t systemRamSize() const;
    std::vector<uint8_t> addressSpace() const;
    uint8_t* mappedByte(size_t address) const;
    retro_system_av_info avInfo() const;

    // What the front end answers and hands over.
    std::map<std::string, std::string> options;
    bool acceptRotation = true;
    // The answer to GET_AUDIO_VIDEO_ENABLE; -1: the call is not answered.
    int audioVideo = -1;
    // The answer to GET_SAVESTATE_CONTEXT; -1: the call is not answered.
    int savestateContext = -1;
    const int optionsVersion;
    // The pads of port 0 and of ports 1 and on.
    quelvan::RetroPadState pad;
    std::map<unsigned, quelvan::RetroPadState> otherPads;

    // What the core did.
    std::vector<uint32_t> frame;  // the last picture, width x height
    unsigned width = 0, height = 0;
    size_t samplesLastRun = 0;
    std::vector<std::string> messages;    // through SET_MESSAGE or SET_MESSAGE_EXT
    std::vector<std::string> errorLines;  // logged at RETRO_LOG_ERROR
    std::vector<std::string> logLines;    // every level
    int rotation = -1;                    // asked for through SET_ROTATION
    int audioVideoAsked = 0;              // GET_AUDIO_VIDEO_ENABLE calls
    // The core options declared: through SET_VARIABLES, key to "label;
    // values"; through SET_CORE_OPTIONS_V2, key to its definition.
    struct Option {
        std::string label, info, defaultValue;
        std::vector<std::string> values;
    };
    std::map<std::string, std::string> variables;
    std::map<std::string, Option> optionsV2;
    std::vector<retro_memory_descriptor> memoryMap;
    std::vector<retro_input_descriptor> inputs;

private:
    void* module_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
};

// The demo ROM set's archive and loose folder in the build.
std::string demoArchive();
std::string demoFolder();
