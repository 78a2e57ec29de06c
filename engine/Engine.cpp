#include "engine/Engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "engine/EngineLog.h"

namespace engine {
namespace {

std::mutex& optionsMutex() {
    static std::mutex m;
    return m;
}

std::string& audioOutput() {
    static std::string aout;
    return aout;
}

LogLevel levelOf(int libvlcLevel) {
    switch (libvlcLevel) {
    case LIBVLC_ERROR: return LogLevel::Error;
    case LIBVLC_WARNING: return LogLevel::Warning;
    case LIBVLC_NOTICE: return LogLevel::Notice;
    default: return LogLevel::Debug;
    }
}

// Whether a line tells of the audio output failing: an error of an audio output object, or the
// decoder's word that it could not make one (which ends each failed attempt).
bool isAudioOutputFailure(int level, const libvlc_log_t* ctx, std::string_view text) {
    if (level != LIBVLC_ERROR) return false;
    if (text == "failed to create audio output") return true;
    const char* type = nullptr;
    const char* header = nullptr;
    uintptr_t id = 0;
    libvlc_log_get_object(ctx, &type, &header, &id);
    return type && std::string_view(type) == "audio output";
}

// libvlc's threads call this for every message; it formats, filters and redacts the line, and
// never calls back into libvlc.
void logCallback(void* data, int level, const libvlc_log_t* ctx, const char* fmt, va_list args) {
    auto* watch = static_cast<InstanceLogWatch*>(data);
    LogLevel l = levelOf(level);
    if (!watch && !EngineLog::admits(l)) return;
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    if (watch && isAudioOutputFailure(level, ctx, buf)) {
        // Without a sound device libvlc tries again at every block of sound: the player hears
        // of the first failure, and the repeats are not logged.
        bool keep = std::string_view(buf) == "failed to create audio output" ? watch->audioOutputFailed()
                                                                             : !watch->audioOutputQuiet();
        if (!keep) return;
    }
    if (!EngineLog::admits(l)) return;
    const char* module = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(ctx, &module, &file, &line);
    std::string text = module ? std::string(module) + ": " + buf : std::string(buf);
    EngineLog::log(l, text);
}

// fontconfig reads its configuration from the environment when it first starts: the shipped
// configuration must be in place before the first instance loads the text renderer.
void useShippedFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("FONTCONFIG_FILE")) setenv("FONTCONFIG_FILE", Engine::fontConfigFile().c_str(), 1);
    });
}

InstanceHandle newInstance(const std::vector<std::string>& options) {
    useShippedFonts();
    std::vector<const char*> argv;
    argv.reserve(options.size());
    for (const auto& o : options) argv.push_back(o.c_str());
    InstanceHandle instance(libvlc_new(static_cast<int>(argv.size()), argv.data()));
    if (!instance) {
        const char* err = libvlc_errmsg();
        EngineLog::log(LogLevel::Error, std::string("cannot start the media engine: ") + (err ? err : "refused options"));
        return nullptr;
    }
    libvlc_log_set(instance.get(), logCallback, nullptr);
    return instance;
}

}  // namespace

// The shared instance lives as long as the process, as the launch makes it: released at exit
// it would unload libvlc's plugins while other static objects may still use them.
libvlc_instance_t* Engine::shared() {
    static libvlc_instance_t* const instance = newInstance(baseOptions()).release();
    return instance;
}

std::vector<std::string> Engine::baseOptions() {
    std::vector<std::string> options{
        "--verbose=" + std::to_string(EngineLog::verbosity()),
        // Subtitle files are found by the engine's own search (SubtitleDetect) and added as slaves.
        "--no-sub-autodetect-file",
        "--text-renderer=freetype",
        // Nothing but the picture and its subtitles is drawn into the frames.
        "--no-video-title-show",
        "--no-snapshot-preview",
        "--no-stats",
        // Pictures are copied into memory for the video view: hardware decoding would only add a
        // download from the GPU (and fails without one).
        "--avcodec-hw=none",
    };
    std::lock_guard lock(optionsMutex());
    if (!audioOutput().empty()) {
        options.push_back("--aout=" + audioOutput());
    } else if (const char* sink = std::getenv("QUORIVISTA_AUDIO_SINK"); sink && std::string(sink) == "fakesink") {
        // The media framework's silent sink: the engine's silent output, which keeps time the same way.
        options.push_back("--aout=adummy");
    }
    return options;
}

std::vector<std::string> Engine::translateOptions(const std::vector<std::string>& options) {
    static const std::pair<std::string, std::string> renames[] = {
        {"--quartztext-font=", "--freetype-font="},
        {"--quartztext-color=", "--freetype-color="},
        {"--quartztext-fontsize=", "--freetype-rel-fontsize="},
    };
    std::vector<std::string> out;
    out.reserve(options.size());
    for (const auto& o : options) {
        std::string t = o;
        for (const auto& [from, to] : renames) {
            if (o.rfind(from, 0) == 0) t = to + o.substr(from.size());
        }
        out.push_back(t);
    }
    return out;
}

InstanceHandle Engine::createInstance(const std::vector<std::string>& playerOptions) {
    std::vector<std::string> options = baseOptions();
    for (auto& o : translateOptions(playerOptions)) options.push_back(std::move(o));
    return newInstance(options);
}

void Engine::watchLog(libvlc_instance_t* instance, InstanceLogWatch* watch) {
    libvlc_log_set(instance, logCallback, watch);
}

void Engine::setAudioOutput(const std::string& module) {
    std::lock_guard lock(optionsMutex());
    audioOutput() = module;
}

std::string Engine::fontConfigFile() { return std::string(QV_RESOURCES_DIR) + "/fonts/fonts.conf"; }

}  // namespace engine
