#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Window.h"

namespace qvtest {

TestApp::TestApp(std::string device) : env(true), deviceName(std::move(device)) {
    QuorivistaAppDelegate::resetWrongPasscodeEntries();
}

TestApp::~TestApp() { drop(); }

void TestApp::drop() {
    drv.reset();
    kit::RunLoop::main().runPending();
    kit::Application::sharedApplication().reset();
    if (app && app->window) app->window->setRootViewController(nullptr);
    app.reset();
    kit::RunLoop::main().runPending();
}

QuorivistaAppDelegate& TestApp::launch(const std::string& version) {
    drop();
    auto& application = kit::Application::sharedApplication();
    if (!kit::Device::currentDevice().configure(deviceName)) ADD_FAILURE() << "unknown device " << deviceName;
    kit::net::WifiInterface::configure(std::string("lo"));
    application.setExitHandler([this](int status) { exits.push_back(status); });
    application.setOpenURLHandler([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    app = std::make_shared<QuorivistaAppDelegate>();
    app->bundleVersion = version;
    application.setDelegate(app.get());
    EXPECT_TRUE(application.launch());
    driver().settle();
    return *app;
}

kit::testing::Driver& TestApp::driver() {
    if (!drv) drv = std::make_unique<kit::testing::Driver>(app->window.get());
    return *drv;
}

void TestApp::toBackgroundAndBack() {
    auto& application = kit::Application::sharedApplication();
    application.moveToBackground();
    driver().settle();
    application.returnToForeground();
    driver().settle();
}

}  // namespace qvtest
