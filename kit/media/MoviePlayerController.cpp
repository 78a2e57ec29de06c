#include "kit/media/MoviePlayerController.h"

#include "kit/foundation/NotificationCenter.h"

namespace kit {

namespace {
PlayerLayer::VideoGravity gravityFor(MovieScalingMode mode) {
    switch (mode) {
        case MovieScalingMode::AspectFill:
            return PlayerLayer::VideoGravity::ResizeAspectFill;
        case MovieScalingMode::Fill:
            return PlayerLayer::VideoGravity::Resize;
        default:  // no scaling is shown like aspect fit: the picture is never larger than the view
            return PlayerLayer::VideoGravity::ResizeAspect;
    }
}
}  // namespace

std::shared_ptr<MoviePlayerController> MoviePlayerController::initWithContentURL(const URL& url) {
    std::shared_ptr<MoviePlayerController> controller(new MoviePlayerController(url));
    controller->setUp();
    return controller;
}

void MoviePlayerController::setUp() {
    item = PlayerItem::playerItemWithURL(url);
    player = Player::playerWithPlayerItem(item);
    pictureLayer = PlayerLayer::playerLayerWithPlayer(player);
    pictureLayer->setVideoGravity(gravityFor(scaling));
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    item->addStatusObserver(this, [weak](PlayerItem::Status status) {
        if (auto self = weak.lock()) self->statusChanged(status);
    }, false);
    NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), std::string(PlayerItemDidPlayToEndTimeNotification), item.get(),
        [weak](const Notification&) {
            if (auto self = weak.lock()) self->itemEnded();
        });
    NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), std::string(PlayerItemFailedToPlayToEndTimeNotification), item.get(),
        [weak](const Notification&) {
            if (auto self = weak.lock()) self->statusChanged(PlayerItem::Status::Failed);
        });
}

MoviePlayerController::~MoviePlayerController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (item) item->removeStatusObserver(this);
}

void MoviePlayerController::setScalingMode(MovieScalingMode mode) {
    scaling = mode;
    pictureLayer->setVideoGravity(gravityFor(mode));
}

void MoviePlayerController::setFullscreenAnimated(bool fullscreen, bool) {
    if (fullscreen == fullscreenShown) return;
    fullscreenShown = fullscreen;
    if (fullscreen) return;
    auto self = shared_from_this();
    auto& center = NotificationCenter::defaultCenter();
    center.postNotificationName(std::string(MoviePlayerWillExitFullscreenNotification), this);
    center.postNotificationName(std::string(MoviePlayerDidExitFullscreenNotification), this);
}

void MoviePlayerController::prepareToPlay() {}  // the player opens its item at once

void MoviePlayerController::play() {
    if (finished) {  // playing again after the end starts from the beginning
        finished = false;
        player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::zero(), MediaTime::zero(), MediaTime::zero());
    }
    player->play();
    state = MoviePlaybackState::Playing;
}

void MoviePlayerController::pause() {
    player->pause();
    if (state == MoviePlaybackState::Playing) state = MoviePlaybackState::Paused;
}

void MoviePlayerController::stop() {
    player->pause();
    player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::zero(), MediaTime::zero(), MediaTime::zero());
    state = MoviePlaybackState::Stopped;
}

void MoviePlayerController::done() {
    auto self = shared_from_this();
    setFullscreenAnimated(false, true);
    player->pause();
    finish(MovieFinishReason::UserExited);
}

double MoviePlayerController::currentPlaybackTime() const { return player->currentTime().seconds(); }

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
    player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::makeWithSeconds(seconds, 1000000000),
                                                    MediaTime::zero(), MediaTime::zero());
}

double MoviePlayerController::duration() const {
    return item->status() == PlayerItem::Status::ReadyToPlay ? item->duration().seconds()
                                                             : MediaTime::invalid().seconds();
}

void MoviePlayerController::statusChanged(PlayerItem::Status status) {
    if (status != PlayerItem::Status::Failed) return;
    const MediaError error = item->error().value_or(MediaError{});
    finish(MovieFinishReason::PlaybackError, &error);
}

void MoviePlayerController::itemEnded() {
    if (repeat == MovieRepeatMode::One) {
        player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::zero(), MediaTime::zero(), MediaTime::zero());
        player->play();
        return;
    }
    finish(MovieFinishReason::PlaybackEnded);
}

void MoviePlayerController::finish(MovieFinishReason reason, const MediaError* error) {
    if (finished) return;
    finished = true;
    state = MoviePlaybackState::Stopped;
    Value info = Value::dictionary(
        {{std::string(MoviePlayerPlaybackDidFinishReasonUserInfoKey), Value(static_cast<int>(reason))}});
    if (error) info["error"] = error->userInfo();
    auto self = shared_from_this();
    NotificationCenter::defaultCenter().postNotificationName(std::string(MoviePlayerPlaybackDidFinishNotification),
                                                             this, info);
}

}  // namespace kit
