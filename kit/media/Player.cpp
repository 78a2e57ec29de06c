#include "kit/media/Player.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Timer.h"
#include "kit/media/AudioSession.h"
#include "kit/media/GStreamer.h"
#include "kit/media/PictureScaler.h"
#include "kit/media/PlayerLayer.h"
#include "kit/ui/VideoFrameSink.h"

namespace kit {

namespace {

// Frames handed out before, reused once no layer or view holds them any more.
struct FramePool {
    std::mutex m;
    std::vector<std::shared_ptr<VideoFrame>> frames;
    std::shared_ptr<VideoFrame> take() {
        std::lock_guard lock(m);
        for (auto& f : frames)
            if (f.use_count() == 1) return f;
        auto f = std::make_shared<VideoFrame>();
        if (frames.size() < 6) frames.push_back(f);
        return f;
    }
};

// What the player shares with GStreamer's threads: the generation of the item being played (a
// message of an earlier item is dropped on arrival) and the layers the pictures go to.
struct Shared {
    std::weak_ptr<Player> owner;
    std::atomic<std::uint64_t> generation{0};
    std::mutex m;
    std::vector<std::weak_ptr<PlayerLayer>> layers;
    FramePool pool;
    std::atomic<std::uint64_t> sinkDropped{0};
    std::shared_ptr<gst::PictureScaler> scaler;  // where the picture lies in the frames it makes

    void deliver(const std::shared_ptr<const VideoFrame>& frame) {
        std::vector<std::shared_ptr<PlayerLayer>> targets;
        {
            std::lock_guard lock(m);
            std::erase_if(layers, [](const auto& w) { return w.expired(); });
            for (auto& w : layers)
                if (auto l = w.lock()) targets.push_back(std::move(l));
        }
        for (auto& l : targets) l->displayFrame(frame);
    }
};

std::shared_ptr<const VideoFrame> frameFromSample(GstSample* sample, FramePool& pool, std::uint32_t droppedBefore,
                                                  gst::PictureScaler* scaler) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return nullptr;
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) return nullptr;
    auto frame = pool.take();
    frame->droppedBefore = droppedBefore;
    const int width = GST_VIDEO_FRAME_WIDTH(&mapped), height = GST_VIDEO_FRAME_HEIGHT(&mapped);
    const bool sameSize = frame->width == width && frame->height == height;
    const auto area = scaler ? scaler->pictureIn(width, height) : gst::PictureScaler::Area{0, 0, width, height};
    // A frame that held a picture in the same place has its black bars already: only the
    // picture's rows are copied again.
    const bool barsInPlace = sameSize && frame->pictureX == area.x && frame->pictureY == area.y &&
                             frame->pictureWidth == area.width && frame->pictureHeight == area.height;
    frame->resize(width, height, width * 4);
    frame->pictureX = area.x;
    frame->pictureY = area.y;
    frame->pictureWidth = area.width;
    frame->pictureHeight = area.height;
    const auto* src = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    const int firstRow = barsInPlace ? area.y : 0, lastRow = barsInPlace ? area.y + area.height : height;
    for (int y = firstRow; y < lastRow; ++y)
        std::memcpy(frame->pixels.data() + static_cast<std::size_t>(y) * frame->stride,
                    src + static_cast<std::ptrdiff_t>(y) * srcStride, static_cast<std::size_t>(frame->stride));
    gst_video_frame_unmap(&mapped);
    return frame;
}

// Pictures the sink dropped as late since it last said, from its statistics.
std::uint32_t droppedSinceLastTime(GstAppSink* sink, Shared& shared) {
    GstStructure* stats = nullptr;
    g_object_get(sink, "stats", &stats, nullptr);
    guint64 dropped = 0;
    if (stats) {
        gst_structure_get_uint64(stats, "dropped", &dropped);
        gst_structure_free(stats);
    }
    const std::uint64_t before = shared.sinkDropped.exchange(dropped);
    return dropped > before ? static_cast<std::uint32_t>(dropped - before) : 0;
}

GstFlowReturn deliverSample(GstAppSink* sink, GstSample* sample, gpointer data) {
    if (!sample) return GST_FLOW_OK;
    auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
    if (auto frame = frameFromSample(sample, shared->pool, droppedSinceLastTime(sink, *shared), shared->scaler.get()))
        shared->deliver(frame);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
GstFlowReturn onNewSample(GstAppSink* sink, gpointer data) {
    return deliverSample(sink, gst_app_sink_pull_sample(sink), data);
}
GstFlowReturn onNewPreroll(GstAppSink* sink, gpointer data) {
    return deliverSample(sink, gst_app_sink_pull_preroll(sink), data);
}

void deleteShared(gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); }

MediaTime fromNanoseconds(gint64 ns) { return MediaTime::make(ns, 1000000000); }

constexpr guint kNativeVideo = 0x40;  // GST_PLAY_FLAG_NATIVE_VIDEO of playbin's flags

}  // namespace

struct Player::TimeObserverToken {
    double interval = Player::kMinimumObserverInterval;
    std::function<void(MediaTime)> block;
    std::shared_ptr<Timer> timer;
    bool live = true;
    bool jumped = true;  // a jump happened since the last run
};

struct Player::Impl {
    Player* self;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::shared_ptr<gst::PictureScaler> scaler;
    gst::ElementHandle pipeline;
    std::shared_ptr<PlayerItem> item;
    float rate = 0;
    double segmentRate = 1.0;
    bool ready = false;
    bool ended = false;
    struct Seek {
        MediaTime target;
        bool accurate = false;
        std::function<void(bool)> completion;
    };
    std::optional<Seek> pendingSeek;   // asked before the item was ready
    std::optional<Seek> seekInFlight;  // sent to GStreamer, waiting for its end
    MediaTime lastPosition = MediaTime::zero();
    std::vector<TimeObserver> observers;

    explicit Impl(Player* p) : self(p) {}

    // Runs on whatever thread posts the message: hands what the player needs to the main loop.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR:
            case GST_MESSAGE_EOS:
            case GST_MESSAGE_ASYNC_DONE:
            case GST_MESSAGE_DURATION_CHANGED:
                break;
            default:
                return GST_BUS_DROP;
        }
        auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
        std::weak_ptr<Player> owner = shared->owner;
        const std::uint64_t generation = shared->generation.load();
        std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
        dispatchMain([owner, generation, held] {
            if (auto player = owner.lock()) player->d->handleMessage(held.get(), generation);
        });
        return GST_BUS_DROP;
    }

    void buildPipeline() {
        gst::ensureInitialized();
        pipeline.reset(gst_element_factory_make("playbin", nullptr));
        if (!pipeline) {
            g_critical("GStreamer has no playbin: install gstreamer1.0-plugins-base");
            return;
        }
        gst_object_ref_sink(pipeline.get());
        GstElement* appsink = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRA,pixel-aspect-ratio=1/1");
        g_object_set(appsink, "caps", caps, "sync", TRUE, "max-buffers", 2u, "drop", TRUE, "enable-last-sample",
                     FALSE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onNewSample;
        callbacks.new_preroll = onNewPreroll;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new std::shared_ptr<Shared>(shared), deleteShared);
        // The pictures reach the sink already at the size their layer shows them.
        scaler = gst::PictureScaler::make();
        scaler->setSink(appsink);
        shared->scaler = scaler;
        g_object_set(pipeline.get(), "video-sink", scaler->bin(), "audio-sink", gst::makeAudioSink(), nullptr);
        // The decoder's pictures go to the scaler as they are (playbin's "native-video"), so that
        // its crop sees the video's own size and one pass does all the work.
        guint flags = 0;
        g_object_get(pipeline.get(), "flags", &flags, nullptr);
        g_object_set(pipeline.get(), "flags", flags | kNativeVideo, nullptr);
        GstBus* bus = gst_element_get_bus(pipeline.get());
        gst_bus_set_sync_handler(bus, Impl::onBusMessage, new std::shared_ptr<Shared>(shared), deleteShared);
        gst_object_unref(bus);
    }

    // The pipeline scales to the layer with the largest bounds; any other layer fits its pictures itself.
    void updateScaling() {
        if (!scaler) return;
        std::vector<std::shared_ptr<PlayerLayer>> layers;
        {
            std::lock_guard lock(shared->m);
            for (auto& w : shared->layers)
                if (auto l = w.lock()) layers.push_back(std::move(l));
        }
        PlayerLayer::VideoGravity gravity = PlayerLayer::VideoGravity::ResizeAspect;
        int width = 0, height = 0;
        for (auto& l : layers) {
            auto [w, h] = l->bounds();
            if (std::int64_t(w) * h > std::int64_t(width) * height) {
                width = w;
                height = h;
                gravity = l->videoGravity();
            }
        }
        scaler->setTarget(gravity, width, height);
    }

    void stopPipeline() {
        if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        ++shared->generation;  // whatever the stopped stream still had on its way is now stale
    }

    void cancelSeeks() {
        auto pending = std::move(pendingSeek);
        auto inFlight = std::move(seekInFlight);
        pendingSeek.reset();
        seekInFlight.reset();
        if (pending && pending->completion) pending->completion(false);
        if (inFlight && inFlight->completion) inFlight->completion(false);
    }

    void loadItem() {
        if (!item || item->status() == PlayerItem::Status::Failed) return;
        const std::uint64_t generation = shared->generation.load();
        std::weak_ptr<Player> weak = self->weak_from_this();
        item->asset()->loadValuesAsynchronouslyForKeysCompletionHandler(
            {"tracks", "playable", "duration"}, [weak, generation] {
                dispatchMain([weak, generation] {
                    auto player = weak.lock();
                    if (player && player->d->shared->generation.load() == generation) player->d->assetLoaded();
                });
            });
    }

    void assetLoaded() {
        MediaError error;
        const auto status = item->asset()->statusOfValueForKeyError("tracks", &error);
        if (status == Asset::KeyValueStatus::Cancelled)
            error = MediaError{"AVFoundationErrorDomain", -11800, "The operation was cancelled", ""};
        if (status != Asset::KeyValueStatus::Loaded) {
            fail(error);
            return;
        }
        if (!pipeline) {
            fail(gst::unsupportedFormatError());
            return;
        }
        g_object_set(pipeline.get(), "uri", item->asset()->url().absoluteString().c_str(), nullptr);
        // A failing change of state also posts the error that says why; it arrives as a message.
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    }

    void fail(const MediaError& error) {
        auto keep = item;
        const bool wasReady = ready;
        stopPipeline();
        ready = false;
        rate = 0;
        cancelSeeks();
        if (!keep) return;
        if (wasReady)
            NotificationCenter::defaultCenter().postNotificationName(
                std::string(PlayerItemFailedToPlayToEndTimeNotification), keep.get(),
                Value::dictionary({{"error", error.userInfo()}}));
        keep->setStatus(PlayerItem::Status::Failed, error);
    }

    MediaTime queryDuration() const {
        gint64 ns = -1;
        if (pipeline && gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &ns) && ns > 0)
            return fromNanoseconds(ns);
        MediaTime fromAsset = item ? item->asset()->duration() : MediaTime::invalid();
        return fromAsset.isValid() ? fromAsset : MediaTime::indefinite();
    }

    void handleMessage(GstMessage* message, std::uint64_t generation) {
        if (generation != shared->generation.load() || !item) return;
        auto keep = self->shared_from_this();  // observers may let go of the player
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                gst::ErrorHandle owned(error);
                fail(gst::fromGError(error));
                break;
            }
            case GST_MESSAGE_EOS:
                if (ready) reachedEnd();
                break;
            case GST_MESSAGE_ASYNC_DONE:
                if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline.get())) asyncDone();
                break;
            case GST_MESSAGE_DURATION_CHANGED:
                if (ready) item->knownDuration = queryDuration();
                break;
            default:
                break;
        }
    }

    void asyncDone() {
        if (!ready) {
            ready = true;
            item->knownDuration = queryDuration();
            markJump();
            auto keep = item;
            keep->setStatus(PlayerItem::Status::ReadyToPlay);
            if (item != keep || !ready) return;  // an observer replaced the item or it failed
            if (pendingSeek && !seekInFlight) {
                Seek s = std::move(*pendingSeek);
                pendingSeek.reset();
                startSeek(std::move(s));
                return;
            }
            applyRate();
            return;
        }
        if (seekInFlight) {
            Seek done = std::move(*seekInFlight);
            seekInFlight.reset();
            lastPosition = done.target;
            markJump();
            if (done.completion) done.completion(true);
            if (seekInFlight || !ready) return;  // the completion started another seek, or the item went
            applyRate();
        }
    }

    void applyRate() {
        if (!ready || ended || seekInFlight || !pipeline) return;
        if (rate == 0) {
            gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
            return;
        }
        if (std::abs(rate - segmentRate) > 1e-6) {
            segmentRate = rate;  // a new speed is a seek to where we are, at that speed
            startSeek(Seek{currentTime(), true, {}});
            return;
        }
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    }

    void startSeek(Seek s) {
        if (seekInFlight) {
            auto previous = std::move(seekInFlight->completion);
            seekInFlight.reset();
            if (previous) previous(false);
        }
        ended = false;
        const gint64 ns = std::max<std::int64_t>(0, s.target.nanoseconds());
        const auto flags = static_cast<GstSeekFlags>(
            GST_SEEK_FLAG_FLUSH |
            (s.accurate ? GST_SEEK_FLAG_ACCURATE : (GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST)));
        seekInFlight = std::move(s);
        if (!gst_element_seek(pipeline.get(), segmentRate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
                              GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
            auto completion = std::move(seekInFlight->completion);
            seekInFlight.reset();
            if (completion) completion(false);
        }
    }

    void reachedEnd() {
        ended = true;
        rate = 0;
        const MediaTime duration = queryDuration();
        if (duration.isNumeric()) lastPosition = duration;
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
        markJump();
        auto keep = item;
        NotificationCenter::defaultCenter().postNotificationName(std::string(PlayerItemDidPlayToEndTimeNotification),
                                                                 keep.get());
    }

    MediaTime currentTime() {
        if (!item) return MediaTime::zero();
        if (seekInFlight) return seekInFlight->target;
        if (pendingSeek) return pendingSeek->target;
        if (ready && !ended && pipeline) {
            gint64 ns = -1;
            if (gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &ns) && ns >= 0)
                lastPosition = fromNanoseconds(ns);
        }
        return lastPosition;
    }

    bool isAdvancing() const {
        return ready && rate != 0 && !ended && item && item->status() == PlayerItem::Status::ReadyToPlay;
    }

    void arm(const TimeObserver& token) {
        std::weak_ptr<Player> weakPlayer = self->weak_from_this();
        std::weak_ptr<TimeObserverToken> weakToken = token;
        token->timer = Timer::scheduled(token->interval, false, [weakPlayer, weakToken](Timer&) {
            auto player = weakPlayer.lock();
            auto t = weakToken.lock();
            if (player && t && t->live) player->d->tick(t);
        });
    }

    // One run of a periodic observer. A timer is armed from each run, so two runs are never
    // closer than the interval; an observer with nothing to report sleeps until the next jump.
    void tick(const TimeObserver& token) {
        token->timer.reset();
        if (!isAdvancing() && !token->jumped) return;
        token->jumped = false;
        auto block = token->block;
        block(currentTime());
        if (token->live && !token->timer) arm(token);
    }

    void markJump() {
        auto tokens = observers;
        for (auto& t : tokens) {
            t->jumped = true;
            if (t->live && !t->timer) arm(t);
        }
    }
};

Player::Player() : d(std::make_unique<Impl>(this)) {}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    std::shared_ptr<Player> player(new Player());
    player->d->shared->owner = player;
    player->d->buildPipeline();
    std::weak_ptr<Player> weak = player;
    // The system pauses playback when an interruption begins.
    NotificationCenter::defaultCenter().addObserver(
        player, std::string(AudioSessionInterruptionNotification), nullptr, [weak](const Notification& n) {
            auto p = weak.lock();
            if (p && n.userInfo[AudioSessionInterruptionTypeKey].toInteger() == AudioSessionInterruptionTypeBegan)
                p->pause();
        });
    if (item) player->replaceCurrentItemWithPlayerItem(std::move(item));
    return player;
}

std::shared_ptr<Player> Player::playerWithURL(const URL& url) {
    return playerWithPlayerItem(PlayerItem::playerItemWithURL(url));
}

Player::~Player() {
    NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& t : d->observers) {
        t->live = false;
        if (t->timer) t->timer->invalidate();
    }
    if (d->pipeline) {
        gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(d->pipeline.get());
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }
    d->pipeline.reset();
    if (d->item) d->item->player.reset();
}

std::shared_ptr<PlayerItem> Player::currentItem() const { return d->item; }

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> next) {
    if (next == d->item) return;
    d->stopPipeline();
    d->ready = false;
    d->ended = false;
    d->segmentRate = 1.0;
    d->lastPosition = MediaTime::zero();
    d->cancelSeeks();
    if (d->item) d->item->player.reset();
    if (next) {
        auto other = next->player.lock();
        if (other && other.get() != this) other->replaceCurrentItemWithPlayerItem(nullptr);
        next->player = weak_from_this();
    }
    d->item = next;
    std::vector<std::shared_ptr<PlayerLayer>> layers;
    {
        std::lock_guard lock(d->shared->m);
        for (auto& w : d->shared->layers)
            if (auto l = w.lock()) layers.push_back(std::move(l));
    }
    for (auto& l : layers) l->clearFrames();
    currentItemObservers.notify(d->item);
    if (d->item == next) d->loadItem();
}

float Player::rate() const { return d->rate; }

void Player::setRate(float value) {
    if (!(value > 0)) value = 0;  // no reverse playback
    if (value == d->rate) return;
    d->rate = value;
    d->markJump();
    d->applyRate();
}

MediaTime Player::currentTime() const { return d->currentTime(); }

void Player::seekToTime(MediaTime time, std::function<void(bool)> completion) {
    seekToTimeToleranceBeforeToleranceAfter(time, MediaTime::positiveInfinity(), MediaTime::positiveInfinity(),
                                            std::move(completion));
}

void Player::seekToTimeToleranceBeforeToleranceAfter(MediaTime time, MediaTime before, MediaTime after,
                                                     std::function<void(bool)> completion) {
    const bool usable = d->item && time.isNumeric() && d->item->status() != PlayerItem::Status::Failed;
    if (!usable) {
        if (completion) completion(false);
        return;
    }
    Impl::Seek seek{time, before.isNumeric() && after.isNumeric(), std::move(completion)};
    if (!d->ready) {
        auto previous = std::move(d->pendingSeek);
        d->pendingSeek = std::move(seek);
        if (previous && previous->completion) previous->completion(false);
        return;
    }
    d->startSeek(std::move(seek));
}

Player::TimeObserver Player::addPeriodicTimeObserverForIntervalQueueUsingBlock(MediaTime interval, const void*,
                                                                               std::function<void(MediaTime)> block) {
    auto token = std::make_shared<TimeObserverToken>();
    const double seconds = interval.seconds();
    token->interval = std::isfinite(seconds) ? std::max(seconds, kMinimumObserverInterval) : kMinimumObserverInterval;
    token->block = std::move(block);
    d->observers.push_back(token);
    d->arm(token);
    return token;
}

void Player::removeTimeObserver(const TimeObserver& token) {
    if (!token) return;
    token->live = false;
    if (token->timer) token->timer->invalidate();
    token->timer.reset();
    std::erase(d->observers, token);
}

std::size_t Player::timeObserverCount() const { return d->observers.size(); }

void Player::addCurrentItemObserver(const void* owner, std::function<void(const std::shared_ptr<PlayerItem>&)> fn,
                                    bool initial) {
    if (initial) fn(d->item);
    currentItemObservers.add(owner, std::move(fn));
}

void Player::removeCurrentItemObserver(const void* owner) { currentItemObservers.remove(owner); }

void Player::setAudioSinkFactory(std::string factory) { gst::setAudioSinkFactory(std::move(factory)); }

void Player::attachLayer(const std::shared_ptr<PlayerLayer>& layer) {
    {
        std::lock_guard lock(d->shared->m);
        d->shared->layers.push_back(layer);
    }
    d->updateScaling();
}

void Player::detachLayer(const PlayerLayer* layer) {
    {
        std::lock_guard lock(d->shared->m);
        std::erase_if(d->shared->layers, [layer](const auto& w) {
            auto l = w.lock();
            return !l || l.get() == layer;
        });
    }
    d->updateScaling();
}

void Player::layerChanged() { d->updateScaling(); }

}  // namespace kit
