#pragma once
#include <memory>
#include <string_view>

#include "kit/testing/Driver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "tests/support/TempDir.h"

namespace qvtest {

// A headless screen for one test: a temporary home, the fake clock (unless asked otherwise), a
// fresh application state, the device of `--device` ("tablet", "phone", "phone:320x568") in
// portrait, and a key window. show() puts a screen in it (inside a navigation controller) and
// driver() drives it.
class UIEnvironment {
public:
    explicit UIEnvironment(std::string_view device = "tablet", bool fakeClock = true);
    ~UIEnvironment();
    UIEnvironment(const UIEnvironment&) = delete;
    UIEnvironment& operator=(const UIEnvironment&) = delete;

    kit::Window& window() { return *win; }
    std::shared_ptr<kit::NavigationController> show(std::shared_ptr<kit::ViewController> root);
    void showRoot(std::shared_ptr<kit::ViewController> root);
    kit::testing::Driver& driver();
    const std::string& home() const { return env.home(); }

private:
    TestHome env;
    std::shared_ptr<kit::Window> win;
    std::unique_ptr<kit::testing::Driver> drv;
};

}  // namespace qvtest
