#include <gtest/gtest.h>

#include "app/player/QuorivistaMovieViewController.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/PlayerItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/VideoView.h"
#include "tests/secondplayer/SecondPlayerHarness.h"

using secondtest::SecondPlayerTest;

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
void set(std::string_view key, const char* value) { defaults().setObject(key, kit::Value(value)); }
QuorivistaMovieViewController* enginePlayer(kit::ViewController* vc) {
    return dynamic_cast<QuorivistaMovieViewController*>(vc);
}
}  // namespace

class SecondPlayerQueue : public SecondPlayerTest {};

// A video and a song play to their ends in the one screen: each end moves the queue on, and
// after the last file the queue wraps to the first.
TEST_F(SecondPlayerQueue, EachEndMovesTheQueueOn) {
    const std::string a = docs + "/Music/a.mp4", b = docs + "/Music/b.m4a";
    // Each item must play long enough to be seen playing on a loaded machine before it ends.
    makeClips({a, b}, 3.0);
    set(settings::kLoopIndex, "All");
    auto& s = open(a);
    EXPECT_EQ(s.allMediaList, (std::vector<std::string>{a, b}));
    EXPECT_EQ(s.currentCount, 0);

    ASSERT_TRUE(waitUntilPlaying(a));
    auto player = s.myPlayerViewController->player;
    EXPECT_EQ(s.filenameView->text(), "a.mp4");
    ASSERT_TRUE(waitUntilPlaying(b, 10)) << "the end of a.mp4 moves on to b.m4a";
    EXPECT_EQ(s.currentCount, 1);
    EXPECT_EQ(s.filenameView->text(), "b.m4a");
    EXPECT_EQ(s.myPlayerViewController->player, player) << "one player for every item";
    ASSERT_TRUE(waitUntilPlaying(a, 10)) << "the end of the last file wraps";
    EXPECT_EQ(s.currentCount, 0);
    EXPECT_EQ(top(), &s);
}

// What the end of an item does by "Loop Index".
TEST_F(SecondPlayerQueue, LoopIndexAtTheEnd) {
    const std::string a = docs + "/L/a.mp4", b = docs + "/L/b.mp4";
    makeClips({a, b}, 1.0);

    struct Case {
        const char* loop;
        std::string opened;
        bool staysOnScreen;
        std::string playsNext;  // "" for nothing
    };
    for (const auto& c : {Case{"None", a, false, ""}, Case{"One", a, true, a}, Case{"Once", a, true, b},
                          Case{"Once", b, true, ""}}) {
        SCOPED_TRACE(std::string(c.loop) + " from " + c.opened);
        set(settings::kLoopIndex, c.loop);
        set(settings::kStartPlaying, "Where Left Off");
        auto& s = open(c.opened);
        ASSERT_TRUE(waitUntilPlaying(c.opened));
        auto item = s.myPlayerViewController->playerItem;
        int ends = 0;
        kit::NotificationCenter::defaultCenter().addObserver(
            this, std::string(kit::PlayerItemDidPlayToEndTimeNotification), nullptr,
            [&](const kit::Notification&) { ++ends; });
        ASSERT_TRUE(waitFor([&] { return ends > 0; }, 10));
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        if (!c.staysOnScreen) {
            ASSERT_TRUE(waitFor([&] { return top() == root.get(); }, 5)) << "leaves the screen";
            continue;
        }
        if (c.playsNext.empty()) {
            kit::RunLoop::main().runFor(0.5);
            EXPECT_EQ(top(), &s);
            EXPECT_EQ(s.myPlayerViewController->player->rate(), 0.0f) << "stays stopped";
            EXPECT_FALSE(defaults().dictionaryForKey(settings::kRememberTimeDict).isDictionary() &&
                         defaults().dictionaryForKey(settings::kRememberTimeDict)["b.mp4"].isNumber())
                << "the file's resume entry is forgotten";
        } else {
            ASSERT_TRUE(waitUntilPlaying(c.playsNext, 10));
            if (c.playsNext == c.opened) {
                EXPECT_EQ(s.myPlayerViewController->playerItem, item) << "the same item again";
                EXPECT_LT(position(), 0.9);
            }
        }
        nav->popToRootViewControllerAnimated(false);
        env.driver().settle();
    }
}

// Previous from the first entry goes to the last; next and previous rest for a second after
// each move.
TEST_F(SecondPlayerQueue, PreviousWrapsAndMovesAreLocked) {
    const std::string a = docs + "/P/a.mp4", b = docs + "/P/b.mov", c = docs + "/P/c.m4v";
    makeClips({a, b, c}, 3.0);
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    s.goPrevious();
    EXPECT_FALSE(s.nextButton->isEnabled());
    EXPECT_FALSE(s.previousButton->isEnabled());
    ASSERT_TRUE(waitUntilPlaying(c));
    EXPECT_EQ(s.filenameView->text(), "c.m4v");
    ASSERT_TRUE(waitFor([&] { return s.nextButton->isEnabled() && s.previousButton->isEnabled(); }, 3));
    s.goNext();
    ASSERT_TRUE(waitUntilPlaying(a));
}

class SecondPlayerHandOff : public SecondPlayerTest {};

// A file the framework rejects is playing in the engine player about half a second after its
// keys loaded, with next and previous locked meanwhile; it goes without the queue, so the
// engine player builds its own and may resume.
TEST_F(SecondPlayerHandOff, RejectedFileGoesToTheEnginePlayer) {
    const std::string mkv = docs + "/V/film.mkv";
    makeClips({mkv, docs + "/V/other.mp4"});
    auto& s = open(mkv);
    ASSERT_TRUE(waitFor([&] { return !s.nextButton->isEnabled(); }, 20)) << "the hand-off locks next and previous";
    EXPECT_EQ(top(), &s);
    ASSERT_TRUE(waitFor([&] { return enginePlayer(top()) != nullptr; }, 5));
    auto* engine = enginePlayer(top());
    EXPECT_EQ(engine->filePath().value_or(""), mkv);
    EXPECT_EQ(engine->url()->pathDecoded(), mkv);
    EXPECT_FALSE(engine->isNextOrPrevious);
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "the second player left the stack";
}

// Folder A with b.mp4, a.mkv and S/c.avi: the queue is S/c.avi, a.mkv, b.mp4; next from b.mp4
// wraps to c.avi, which is not QuickTime-type, so the engine player takes it with the queue.
TEST_F(SecondPlayerHandOff, NextToAnotherKindGoesWithTheQueue) {
    const std::string A = docs + "/A";
    makeClips({A + "/b.mp4", A + "/a.mkv", A + "/S/c.avi"}, 3.0);
    auto& s = open(A + "/b.mp4");
    const std::vector<std::string> queue{A + "/S/c.avi", A + "/a.mkv", A + "/b.mp4"};
    EXPECT_EQ(s.allMediaList, queue);
    ASSERT_TRUE(waitUntilPlaying(A + "/b.mp4"));
    s.goNext();
    env.driver().settle();
    auto* engine = enginePlayer(top());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->filePath().value_or(""), A + "/S/c.avi");
    EXPECT_TRUE(engine->isNextOrPrevious);
    EXPECT_EQ(engine->allMediaList, queue);
}

// Protected folders stay out of the queue.
TEST_F(SecondPlayerHandOff, QueueLeavesProtectedFoldersOut) {
    const std::string A = docs + "/Q";
    makeClips({A + "/a.mp4", A + "/Kids/k.mp4", A + "/Open/o.mp4"});
    PasswordStore::createOrConvert();
    ASSERT_TRUE(PasswordStore::set("/Q/Kids", "pw"));
    auto& s = open(A + "/a.mp4");
    EXPECT_EQ(s.allMediaList, (std::vector<std::string>{A + "/Open/o.mp4", A + "/a.mp4"}));
}

// An M3U playlist beside a.mp4 whose first entry is an address ending in a.mp4 plays the local
// a.mp4 and lists its entries; one whose entries are plain names goes to the engine player.
TEST_F(SecondPlayerHandOff, M3UPlaylists) {
    const std::string F = docs + "/M";
    makeClips({F + "/a.mp4"});
    put(F + "/web.m3u", "#EXTM3U\n#EXTINF:1,First\nhttp://example.invalid/x/a.mp4\n#EXTINF:1,Second\nhttp://example.invalid/b.mp4\n");
    put(F + "/local.m3u", "a.mp4\n");

    auto& s = open(F + "/web.m3u");
    ASSERT_TRUE(waitUntilPlaying(F + "/a.mp4"));
    EXPECT_EQ(s.filePath().value_or(""), F + "/a.mp4");
    ASSERT_EQ(s.showList.size(), 2u);
    EXPECT_TRUE(s.showTableView->superview() != nullptr);
    EXPECT_EQ(env.driver().visibleRowTexts(s.showTableView.get()), (std::vector<std::string>{"\"First\" > (selected)", "\"Second\" >"}));
    nav->popToRootViewControllerAnimated(false);
    env.driver().settle();

    open(F + "/local.m3u");
    ASSERT_TRUE(waitFor([&] { return enginePlayer(top()) != nullptr; }, 20));
    EXPECT_EQ(enginePlayer(top())->filePath().value_or(""), F + "/local.m3u");
}

// The engine player hands a QuickTime-type file of its queue to the second player 1.5 s after
// the move, with its queue, and the second player hands the next Matroska file back: the two
// screens take turns along one queue. With "AVPlayer" other than "YES", or with the platform
// movie player chosen, the engine player plays the file itself.
TEST_F(SecondPlayerHandOff, EnginePlayerHandsQuickTimeFilesOver) {
    const std::string A = docs + "/T";
    makeClips({A + "/a.mkv", A + "/b.mp4"}, 3.0);
    const std::vector<std::string> queue{A + "/a.mkv", A + "/b.mp4"};
    struct Case {
        const char* avPlayer;   // nullptr: unset
        const char* quickTime;  // nullptr: unset
        bool handsOver;
    };
    for (const auto& c : {Case{nullptr, nullptr, true}, Case{"YES", "NO", true}, Case{"NO", nullptr, false},
                          Case{nullptr, "YES", false}}) {
        SCOPED_TRACE(std::string("AVPlayer ") + (c.avPlayer ? c.avPlayer : "unset") + ", QuickTime Switch " +
                     (c.quickTime ? c.quickTime : "unset"));
        for (auto [key, value] : {std::pair{settings::kAVPlayer, c.avPlayer}, std::pair{settings::kQuickTimeSwitch, c.quickTime}})
            value ? set(key, value) : defaults().removeObjectForKey(key);

        auto engine = std::make_shared<QuorivistaMovieViewController>();
        engine->setUrl(kit::URL::fileURL(queue[0]));
        engine->setFilePath(queue[0]);
        nav->pushViewController(engine, true);
        env.driver().settle();
        ASSERT_TRUE(waitFor([&] { return engine->_mediaPlayer && engine->_mediaPlayer->isPlaying(); }));
        engine->goNext();
        env.driver().settle();
        EXPECT_EQ(top(), engine.get());
        if (!c.handsOver) {
            kit::RunLoop::main().runFor(2.0);
            EXPECT_EQ(top(), engine.get());
            EXPECT_EQ(engine->_mediaPlayer->media()->url(), kit::URL::fileURL(queue[1]).absoluteString());
        } else {
            EXPECT_FALSE(engine->movieView->isUserInteractionEnabled()) << "touches stop while the hand-off waits";
            ASSERT_TRUE(waitFor([&] { return dynamic_cast<MainViewController*>(top()) != nullptr; }, 5));
            second = std::dynamic_pointer_cast<MainViewController>(nav->topViewController());
            EXPECT_EQ(nav->viewControllers().size(), 2u) << "the engine player left the stack";
            EXPECT_EQ(second->filePath().value_or(""), queue[1]);
            EXPECT_EQ(second->allMediaList, queue) << "the engine player's queue goes along";
            EXPECT_EQ(second->currentCount, 1);
            ASSERT_TRUE(waitUntilPlaying(queue[1]));
            ASSERT_TRUE(waitFor([&] { return second->nextButton->isEnabled(); }, 3));
            second->goNext();
            env.driver().settle();
            auto* back = enginePlayer(top());
            ASSERT_NE(back, nullptr) << "the Matroska file goes back to the engine player";
            EXPECT_EQ(back->filePath().value_or(""), queue[0]);
            EXPECT_EQ(back->allMediaList, queue);
        }
        nav->popToRootViewControllerAnimated(false);
        env.driver().settle();
        second.reset();
    }
}
