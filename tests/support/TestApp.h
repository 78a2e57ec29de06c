#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/shell/QuorivistaAppDelegate.h"
#include "kit/testing/Driver.h"
#include "tests/support/TempDir.h"

namespace qvtest {

// The whole app, headless, in a temporary home with the fake clock (the deferred start, and with
// it the relay, waits until a test advances the clock). Each launch() is the launch of a new
// process on the same home. URLs the app opens and exits it asks for are recorded, not done.
class TestApp {
public:
    explicit TestApp(std::string device = "tablet");
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    QuorivistaAppDelegate& launch(const std::string& version = "1.0");
    QuorivistaAppDelegate& delegate() { return *app; }
    kit::testing::Driver& driver();
    const std::string& home() const { return env.home(); }

    // Leaving the app and coming back, as the platform calls the delegate.
    void toBackgroundAndBack();

    std::vector<int> exits;
    std::vector<std::string> opened;

private:
    TestHome env;
    std::string deviceName;
    std::shared_ptr<QuorivistaAppDelegate> app;
    std::unique_ptr<kit::testing::Driver> drv;
    void drop();
};

}  // namespace qvtest
