#pragma once
#include <memory>

#include "kit/media/Player.h"
#include "kit/media/PlayerLayer.h"
#include "kit/ui/ViewController.h"

// The second player screen (the platform's media framework): what the application delegate uses
// of it around the life cycle. Playback comes with the second player.
class MainViewController : public kit::ViewController {
public:
    struct PlayerViewController {
        std::shared_ptr<kit::PlayerLayer> playerView;
        std::shared_ptr<kit::Player> player;
    };
    PlayerViewController myPlayerViewController;
    bool isPlaying = false;

    std::string className() const override { return "MainViewController"; }
};
