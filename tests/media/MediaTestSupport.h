#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/URL.h"
#include "kit/media/AudioSession.h"
#include "kit/media/Player.h"
#include "tests/support/FrameCollector.h"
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

    std::string media(const std::string& name, const std::string& container, const qvtest::MediaContent& spec = {}) {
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
