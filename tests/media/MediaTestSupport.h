#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/URL.h"
#include "kit/media/AudioSession.h"
#include "kit/media/Player.h"
#include "kit/ui/VideoFrameSink.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"

// Every media test: a fresh app home, real time, and no sound device (fakesink plays in real time).
class MediaTest : public ::testing::Test {
protected:
    MediaTest() { kit::Player::setAudioSinkFactory("fakesink"); }
    ~MediaTest() override {
        kit::AudioSession::sharedInstance().reset();
        kit::RunLoop::main().runPending();
    }

    std::string media(const std::string& name, const std::string& container, const qvtest::MediaSpec& spec = {}) {
        const std::string path = dir / name;
        qvtest::makeMedia(path, container, spec);
        return path;
    }
    static kit::URL fileURL(const std::string& path) { return kit::URL::fileURL(path); }
    static bool waitFor(const std::function<bool()>& done, double seconds = 20) {
        return kit::RunLoop::main().runUntil(done, seconds);
    }

    qvtest::TestHome home;
    qvtest::TempDir dir;
};

// Counts the notifications of one name (and sender) while it lives.
class NotificationRecorder {
public:
    NotificationRecorder(std::string name, const void* object) : name(std::move(name)) {
        kit::NotificationCenter::defaultCenter().addObserver(
            this, this->name, object, [this](const kit::Notification& n) { received.push_back(n); });
    }
    ~NotificationRecorder() { kit::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<kit::Notification> received;

private:
    std::string name;
};

// A frame sink that keeps what it is given (from the players' threads).
class RecordingSink : public kit::VideoFrameSink {
public:
    void presentFrame(std::shared_ptr<const kit::VideoFrame> frame) override {
        std::lock_guard lock(m);
        last = std::move(frame);
        ++count;
    }
    void clearFrames() override {
        std::lock_guard lock(m);
        last.reset();
    }
    std::shared_ptr<const kit::VideoFrame> frame() const {
        std::lock_guard lock(m);
        return last;
    }
    int frames() const {
        std::lock_guard lock(m);
        return count;
    }

private:
    mutable std::mutex m;
    std::shared_ptr<const kit::VideoFrame> last;
    int count = 0;
};
