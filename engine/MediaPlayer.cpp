#include "engine/MediaPlayer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include <glib.h>

#include "engine/EngineLog.h"
#include "engine/SubtitleDetect.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"

namespace engine {

struct MediaPlayer::Link : std::enable_shared_from_this<MediaPlayer::Link>, InstanceLogWatch {
    // Counts the player's inputs; read by libvlc's threads to tag the events of one item.
    std::atomic<std::uint64_t> generation{0};
    // The player, on the main thread only; cleared when the player goes.
    MediaPlayer* self = nullptr;
    // The audio output of the current item failed; the player said it has no sound output.
    std::atomic<bool> audioFailed{false};
    std::atomic<bool> saidNoSound{false};
    std::atomic<int> audioFailures{0};

    bool audioOutputFailed() override {
        ++audioFailures;
        if (audioFailed.exchange(true)) return false;
        std::weak_ptr<Link> weak = weak_from_this();
        kit::dispatchMain([weak, gen = generation.load()] {
            auto l = weak.lock();
            if (l && l->self) l->self->audioOutputFailed(gen);
        });
        return !saidNoSound;
    }
    bool audioOutputQuiet() const override { return audioFailed || saidNoSound; }
};

namespace {

constexpr libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerOpening,  libvlc_MediaPlayerBuffering,       libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,   libvlc_MediaPlayerStopped,         libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerESAdded,
};

// Runs on libvlc's threads: copies what the event says and takes it to the main loop.
void onEvent(const libvlc_event_t* event, void* data) {
    auto* link = static_cast<MediaPlayer::Link*>(data);
    std::uint64_t generation = link->generation.load();
    int esType = -1, esId = -1;
    float number = 0;
    if (event->type == libvlc_MediaPlayerESAdded) {
        esType = event->u.media_player_es_changed.i_type;
        esId = event->u.media_player_es_changed.i_id;
    } else if (event->type == libvlc_MediaPlayerBuffering) {
        number = event->u.media_player_buffering.new_cache;
    }
    std::weak_ptr<MediaPlayer::Link> weak = link->weak_from_this();
    int type = event->type;
    kit::dispatchMain([weak, type, generation, esType, esId, number] {
        auto l = weak.lock();
        if (l && l->self) l->self->handleEvent(type, generation, esType, esId, number);
    });
}

std::vector<std::pair<int, std::string>> describe(libvlc_track_description_t* list) {
    std::vector<std::pair<int, std::string>> out;
    for (auto* d = list; d; d = d->p_next) out.emplace_back(d->i_id, d->psz_name ? d->psz_name : "");
    if (list) libvlc_track_description_list_release(list);
    return out;
}

std::string takeString(char* s) {
    std::string out = s ? s : "";
    libvlc_free(s);
    return out;
}

}  // namespace

namespace {
std::mutex livingMutex;
std::set<MediaPlayer*>& living() {
    static std::set<MediaPlayer*> players;
    return players;
}
}  // namespace

void MediaPlayer::stopAll() {
    std::set<MediaPlayer*> players;
    {
        std::lock_guard lock(livingMutex);
        players = living();
    }
    for (MediaPlayer* p : players)
        if (p->player) libvlc_media_player_stop(p->player.get());
}

std::string Time::stringValue() const {
    if (!value) return "--:--";
    std::int64_t seconds = std::llabs(*value) / 1000;
    const char* sign = (*value < 0 && seconds > 0) ? "-" : "";
    char buf[48];
    if (seconds >= 3600) {
        std::snprintf(buf, sizeof buf, "%s%" PRId64 ":%02d:%02d", sign, seconds / 3600,
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(buf, sizeof buf, "%s%02d:%02d", sign, static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    }
    return buf;
}

MediaPlayer::MediaPlayer(const std::vector<std::string>& options)
    : instance(Engine::createInstance(options)), output(std::make_unique<VideoOutput>()),
      link(std::make_shared<Link>()) {
    kit::RunLoop::main();
    Engine::shared();
    if (!instance) return;
    player.reset(libvlc_media_player_new(instance.get()));
    if (!player) return;
    link->self = this;
    {
        std::lock_guard lock(livingMutex);
        living().insert(this);
    }
    configuredAudioOutput = Engine::playerAudioOutput(player.get());
    Engine::watchLog(instance.get(), link.get());
    output->attach(player.get());
    for (const auto& o : options)
        if (o.rfind("--rate=", 0) == 0) output->setRate(std::strtof(o.c_str() + 7, nullptr));
    attachEvents();
}

MediaPlayer::~MediaPlayer() {
    {
        std::lock_guard lock(livingMutex);
        living().erase(this);
    }
    link->self = nullptr;
    if (player) {
        libvlc_media_player_stop(player.get());
        detachEvents();
        player.reset();
    }
    output.reset();
    instance.reset();
}

void MediaPlayer::attachEvents() {
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(player.get());
    for (auto type : kEvents) libvlc_event_attach(em, type, onEvent, link.get());
}

void MediaPlayer::detachEvents() {
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(player.get());
    for (auto type : kEvents) libvlc_event_detach(em, type, onEvent, link.get());
}

std::string MediaPlayer::lastError() {
    const char* e = libvlc_errmsg();
    return e ? e : "";
}

// libvlc keeps an input from play until stop (or a new media); asking for its length is the
// one question that tells. Without one, "No active input" becomes the thread's last error.
bool MediaPlayer::hasInput() const {
    if (player && libvlc_media_player_get_length(player.get()) != -1) return true;
    libvlc_printerr("No active input");
    return false;
}

void MediaPlayer::beginInput() {
    if (audioSilenced) {
        // Each item tries the audio output again (a sound device may have come): the stop lets
        // the silent output go, and the next item makes its output from the player's own list.
        libvlc_media_player_stop(player.get());
        Engine::setPlayerAudioOutput(player.get(), configuredAudioOutput);
        audioSilenced = false;
    }
    link->audioFailed = false;
    link->generation = ++generation;
    input = InputVariables{};
}

// The item's audio output could not be started, and libvlc would try again at every block of
// sound: the rest of the item goes to a silent output, so its picture plays on at its pace.
int MediaPlayer::audioOutputFailures() const { return link->audioFailures; }

void MediaPlayer::audioOutputFailed(std::uint64_t gen) {
    if (!player || gen != generation || audioSilenced) return;
    libvlc_audio_output_set(player.get(), "adummy");
    audioSilenced = true;
    if (!link->saidNoSound.exchange(true))
        EngineLog::log(LogLevel::Error, "No sound output can be opened: items play without sound");
}

void MediaPlayer::endInput() {
    link->generation = ++generation;
    input = InputVariables{};
}

void MediaPlayer::setDrawable(const std::shared_ptr<kit::VideoFrameSink>& sink) { output->setSink(sink); }

void MediaPlayer::setMedia(std::shared_ptr<Media> media) {
    if (!player) return;
    libvlc_media_player_set_media(player.get(), media ? media->handle() : nullptr);
    output->discontinuity();
    current = std::move(media);
    endInput();
}

void MediaPlayer::play() {
    if (!player || !current) return;
    libvlc_state_t s = libvlc_media_player_get_state(player.get());
    if (s == libvlc_Ended || s == libvlc_Error) {
        // An ended input does not start again; a new one plays the item from its beginning.
        libvlc_media_player_stop(player.get());
        endInput();
    }
    if (!hasInput()) beginInput();
    output->discontinuity();
    libvlc_media_player_play(player.get());
}

void MediaPlayer::pause() {
    output->discontinuity();
    if (player) libvlc_media_player_set_pause(player.get(), 1);
}

void MediaPlayer::stop() {
    if (!player) return;
    libvlc_media_player_stop(player.get());
    endInput();
}

bool MediaPlayer::isPlaying() const { return player && libvlc_media_player_is_playing(player.get()); }

float MediaPlayer::position() const {
    float p = player ? libvlc_media_player_get_position(player.get()) : -1.f;
    return p < 0 ? 0.f : p;
}

void MediaPlayer::setPosition(float fraction) {
    output->discontinuity();
    if (player) libvlc_media_player_set_position(player.get(), fraction);
}

Time MediaPlayer::time() const {
    if (!player) return {};
    libvlc_time_t t = libvlc_media_player_get_time(player.get());
    if (t < 0) return {};
    return {t};
}

void MediaPlayer::setTime(std::int64_t milliseconds) {
    output->discontinuity();
    if (player) libvlc_media_player_set_time(player.get(), milliseconds);
}

Time MediaPlayer::remainingTime() const {
    Time t = time();
    std::int64_t len = length();
    if (!t.value || len < 0) return {};
    return {*t.value - len};
}

std::int64_t MediaPlayer::length() const { return player ? libvlc_media_player_get_length(player.get()) : -1; }

void MediaPlayer::jumpForward(int seconds) {
    if (Time t = time(); t.value) setTime(*t.value + std::int64_t(seconds) * 1000);
}

void MediaPlayer::jumpBackward(int seconds) {
    if (Time t = time(); t.value) setTime(std::max<std::int64_t>(0, *t.value - std::int64_t(seconds) * 1000));
}

float MediaPlayer::rate() const { return player ? libvlc_media_player_get_rate(player.get()) : 1.f; }
void MediaPlayer::setRate(float r) {
    output->setRate(r);
    if (player) libvlc_media_player_set_rate(player.get(), r);
}

int MediaPlayer::audioVolume() const { return player ? libvlc_audio_get_volume(player.get()) : -1; }
void MediaPlayer::setAudioVolume(int volume) {
    if (player) libvlc_audio_set_volume(player.get(), volume);
}

int MediaPlayer::audioChannel() const {
    int c = player ? libvlc_audio_get_channel(player.get()) : 0;
    return c < 0 ? 0 : c;
}
void MediaPlayer::setAudioChannel(int channel) {
    if (player) libvlc_audio_set_channel(player.get(), channel);
}

std::vector<std::string> MediaPlayer::audioTrackNames() const {
    std::vector<std::string> out;
    if (player)
        for (auto& [id, name] : describe(libvlc_audio_get_track_description(player.get()))) out.push_back(name);
    return out;
}

std::vector<int> MediaPlayer::audioTrackIndexes() const {
    std::vector<int> out;
    if (player)
        for (auto& [id, name] : describe(libvlc_audio_get_track_description(player.get()))) out.push_back(id);
    return out;
}

int MediaPlayer::currentAudioTrackIndex() const { return player ? libvlc_audio_get_track(player.get()) : -1; }
void MediaPlayer::setCurrentAudioTrackIndex(int identifier) {
    if (player) libvlc_audio_set_track(player.get(), identifier);
}

std::vector<std::string> MediaPlayer::videoSubTitlesNames() const {
    std::vector<std::string> out;
    if (player)
        for (auto& [id, name] : describe(libvlc_video_get_spu_description(player.get()))) out.push_back(name);
    return out;
}

std::vector<int> MediaPlayer::videoSubTitlesIndexes() const {
    std::vector<int> out;
    if (player)
        for (auto& [id, name] : describe(libvlc_video_get_spu_description(player.get()))) out.push_back(id);
    return out;
}

int MediaPlayer::currentVideoSubTitleIndex() const { return player ? libvlc_video_get_spu(player.get()) : -1; }
void MediaPlayer::setCurrentVideoSubTitleIndex(int identifier) {
    if (player) libvlc_video_set_spu(player.get(), identifier);
}

namespace {
std::string fileURI(const std::string& path) {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}
}  // namespace

bool MediaPlayer::openVideoSubTitlesFromFile(const std::string& path) {
    if (!player) return false;
    std::string uri = fileURI(path);
    return !uri.empty() &&
           libvlc_media_player_add_slave(player.get(), libvlc_media_slave_type_subtitle, uri.c_str(), true) == 0;
}

std::int64_t MediaPlayer::audioDelay() const { return player ? libvlc_audio_get_delay(player.get()) / 1000 : 0; }
void MediaPlayer::setAudioDelay(std::int64_t ms) {
    if (player) libvlc_audio_set_delay(player.get(), ms * 1000);
}
std::int64_t MediaPlayer::subtitleDelay() const { return player ? libvlc_video_get_spu_delay(player.get()) / 1000 : 0; }
void MediaPlayer::setSubtitleDelay(std::int64_t ms) {
    if (player) libvlc_video_set_spu_delay(player.get(), ms * 1000);
}

std::string MediaPlayer::videoAspectRatio() const {
    return player ? takeString(libvlc_video_get_aspect_ratio(player.get())) : "";
}
void MediaPlayer::setVideoAspectRatio(const std::string& ratio) {
    if (player) libvlc_video_set_aspect_ratio(player.get(), ratio.empty() ? nullptr : ratio.c_str());
}
std::string MediaPlayer::videoCropGeometry() const {
    return player ? takeString(libvlc_video_get_crop_geometry(player.get())) : "";
}
void MediaPlayer::setVideoCropGeometry(const std::string& geometry) {
    if (player) libvlc_video_set_crop_geometry(player.get(), geometry.empty() ? nullptr : geometry.c_str());
}
void MediaPlayer::setDeinterlaceFilter(const std::string& filter) {
    if (player) libvlc_video_set_deinterlace(player.get(), filter.empty() ? nullptr : filter.c_str());
}

bool MediaPlayer::saveVideoSnapshotAt(const std::string& path, unsigned width, unsigned height) {
    return player && libvlc_video_take_snapshot(player.get(), 0, path.c_str(), width, height) == 0;
}

std::vector<TitleDescription> MediaPlayer::titles() const {
    std::vector<TitleDescription> out;
    if (!player) return out;
    libvlc_title_description_t** list = nullptr;
    int n = libvlc_media_player_get_full_title_descriptions(player.get(), &list);
    for (int i = 0; i < n; ++i) {
        std::string name = list[i]->psz_name ? list[i]->psz_name : "Title " + std::to_string(i + 1);
        out.push_back({name, list[i]->i_duration});
    }
    if (n > 0) libvlc_title_descriptions_release(list, static_cast<unsigned>(n));
    return out;
}

int MediaPlayer::currentTitleIndex() const { return player ? libvlc_media_player_get_title(player.get()) : -1; }
void MediaPlayer::setCurrentTitleIndex(int index) {
    if (player) libvlc_media_player_set_title(player.get(), index);
}

std::vector<TitleDescription> MediaPlayer::chaptersForTitleIndex(int title) const {
    std::vector<TitleDescription> out;
    if (!player) return out;
    libvlc_chapter_description_t** list = nullptr;
    int n = libvlc_media_player_get_full_chapter_descriptions(player.get(), title, &list);
    for (int i = 0; i < n; ++i) {
        std::string name = list[i]->psz_name ? list[i]->psz_name : "Chapter " + std::to_string(i + 1);
        out.push_back({name, list[i]->i_duration});
    }
    if (n > 0) libvlc_chapter_descriptions_release(list, static_cast<unsigned>(n));
    return out;
}

int MediaPlayer::currentChapterIndex() const { return player ? libvlc_media_player_get_chapter(player.get()) : -1; }
void MediaPlayer::setCurrentChapterIndex(int index) {
    if (player) libvlc_media_player_set_chapter(player.get(), index);
}

// ---- The added operations ------------------------------------------------------------------

int MediaPlayer::PassDeviceRootPath(const std::string& path) {
    if (!hasInput()) return -1;
    input.subRootPath = path;
    return 0;
}

void MediaPlayer::setOutlineColor(std::int32_t index) {
    if (!hasInput()) return;
    Engine::putOutlineColor(player.get(), index);
}

void MediaPlayer::setVideoSubIndex(std::uint64_t index) {
    if (!hasInput()) return;
    input.subSettingIndex = static_cast<std::int32_t>(index);
}

void MediaPlayer::setAudioTrackIndex(std::uint64_t index) {
    if (!hasInput()) return;
    input.audioSettingIndex = static_cast<std::int32_t>(index);
}

void MediaPlayer::setRetinaDisplay(std::int32_t flag) { output->setRetinaDisplay(flag); }

// ---- Events, on the main loop --------------------------------------------------------------

void MediaPlayer::handleEvent(int type, std::uint64_t gen, int esType, int esId, float) {
    std::optional<MediaPlayerState> next;
    switch (type) {
    case libvlc_MediaPlayerOpening: next = MediaPlayerState::Opening; break;
    case libvlc_MediaPlayerBuffering:
        // libvlc reports its cache filling all through playback; only before the picture moves
        // is that a state of its own.
        if (currentState != MediaPlayerState::Playing && currentState != MediaPlayerState::Paused)
            next = MediaPlayerState::Buffering;
        break;
    case libvlc_MediaPlayerPlaying: next = MediaPlayerState::Playing; break;
    case libvlc_MediaPlayerPaused: next = MediaPlayerState::Paused; break;
    case libvlc_MediaPlayerStopped: next = MediaPlayerState::Stopped; break;
    // The end and the failure of an input that has since been stopped or replaced are not the
    // current item's: a screen that moved on must not move on again.
    case libvlc_MediaPlayerEndReached:
        if (gen != generation) return;
        next = MediaPlayerState::Ended;
        break;
    case libvlc_MediaPlayerEncounteredError:
        if (gen != generation) return;
        next = MediaPlayerState::Error;
        break;
    case libvlc_MediaPlayerTimeChanged:
        if (delegate) delegate->mediaPlayerTimeChanged(*this);
        return;
    case libvlc_MediaPlayerESAdded:
        if (gen == generation) streamAnnounced(esType, esId);
        return;
    default: return;
    }
    if (!next || *next == currentState) return;
    currentState = *next;
    if (delegate) delegate->mediaPlayerStateChanged(*this);
}

// A stream of the current input was announced: the preferred audio or subtitle stream is the
// one whose rank within its kind matches the preference; subtitles preference 0 turns them off.
// The request comes after libvlc's own default choice for the stream, so the preference wins.
void MediaPlayer::streamAnnounced(int esType, int esId) {
    switch (esType) {
    case libvlc_track_audio:
        ++input.audioCount;
        if (input.audioSettingIndex == input.audioCount) libvlc_audio_set_track(player.get(), esId);
        break;
    case libvlc_track_text:
        ++input.subCount;
        EngineLog::log(LogLevel::Debug, "subselectIndex:" + std::to_string(input.subSettingIndex) +
                                            ",i_sub:" + std::to_string(input.subCount) +
                                            ",p_sys->i_id:" + std::to_string(esId));
        if (input.subSettingIndex == 0) {
            EngineLog::log(LogLevel::Debug, "donot display subtitle");
            libvlc_video_set_spu(player.get(), -1);
        }
        if (input.subSettingIndex == input.subCount) libvlc_video_set_spu(player.get(), esId);
        break;
    case libvlc_track_video: ++input.videoCount; break;
    default: break;
    }
    // The first announced stream means the item's access and demultiplexer are open: the
    // moment its external subtitles are looked for.
    if (!input.detectionStarted) startSubtitleDetection();
}

void MediaPlayer::startSubtitleDetection() {
    input.detectionStarted = true;
    if (!current) return;
    SubtitleSearch search{current->url(), kSubtitleExtraPaths, input.subRootPath, kSubtitleThreshold};
    std::weak_ptr<Link> weak = link;
    std::uint64_t gen = generation;
    kit::Thread::background("qv-srt-detect", [search, weak, gen] {
        std::vector<std::string> paths = detectSubtitles(search);
        if (paths.empty()) return;
        kit::dispatchMain([weak, gen, paths] {
            auto l = weak.lock();
            if (l && l->self) l->self->subtitlesDetected(gen, paths);
        });
    });
}

void MediaPlayer::subtitlesDetected(std::uint64_t gen, const std::vector<std::string>& paths) {
    if (gen != generation || !player) return;
    // Without a subtitle preference the best file is shown, as the engine shows the first file
    // it finds; with one, the files only join the list and the preference decides.
    bool selectFirst = input.subSettingIndex == -1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string uri = fileURI(paths[i]);
        if (uri.empty()) continue;
        libvlc_media_player_add_slave(player.get(), libvlc_media_slave_type_subtitle, uri.c_str(),
                                      selectFirst && i == 0);
    }
}

}  // namespace engine
