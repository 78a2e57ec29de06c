#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/player/MainViewController.h"
#include "kit/ui/NavigationController.h"
#include "tests/support/UIEnvironment.h"

namespace secondtest {

// The second player in a headless window on the real clock, pushed over a list screen as the
// lists push it; pictures and sound of both players go nowhere.
class SecondPlayerTest : public ::testing::Test {
protected:
    SecondPlayerTest();
    ~SecondPlayerTest() override;

    // Makes the screen for the path, lets `handOver` set what a caller sets, hides the
    // navigation bar, pushes it and lets it appear.
    MainViewController& open(const std::string& path,
                             const std::function<void(MainViewController&)>& handOver = {});
    MainViewController& screen() { return *second; }
    kit::ViewController* top() const { return nav->topViewController().get(); }
    bool waitFor(const std::function<bool()>& done, double seconds = 20);
    // The file the screen's player has open ("" before one is).
    std::string playingPath() const;
    // Until the file is the one open and plays.
    bool waitUntilPlaying(const std::string& path, double seconds = 20);
    double position() const;
    // Seeks exactly and waits for the seek and the tick after it.
    void seekTo(double seconds);

    // Clips made by ffmpeg: one per container, copied under each name.
    void makeClips(const std::vector<std::string>& paths, double seconds = 1.0);
    void put(const std::string& path, const std::string& bytes);

    qvtest::UIEnvironment env{"tablet", /*fakeClock=*/false};
    std::string docs;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<MainViewController> second;
};

}  // namespace secondtest
