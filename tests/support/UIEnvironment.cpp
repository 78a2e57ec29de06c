#include "tests/support/UIEnvironment.h"

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Responder.h"

namespace qvtest {

UIEnvironment::UIEnvironment(std::string_view device, bool fakeClock) : env(fakeClock) {
    auto& app = kit::Application::sharedApplication();
    app.reset();
    if (!kit::Device::currentDevice().configure(device)) ADD_FAILURE() << "unknown device " << device;
    win = std::make_shared<kit::Window>();
    win->makeKeyAndVisible();
}

UIEnvironment::~UIEnvironment() {
    drv.reset();
    kit::RunLoop::main().runPending();
    kit::Application::sharedApplication().reset();
    win->setRootViewController(nullptr);
    kit::RunLoop::main().runPending();
}

std::shared_ptr<kit::NavigationController> UIEnvironment::show(std::shared_ptr<kit::ViewController> root) {
    auto nav = std::make_shared<kit::NavigationController>(std::move(root));
    showRoot(nav);
    return nav;
}

void UIEnvironment::showRoot(std::shared_ptr<kit::ViewController> root) {
    win->setRootViewController(std::move(root));
    driver().settle();
}

kit::testing::Driver& UIEnvironment::driver() {
    if (!drv) drv = std::make_unique<kit::testing::Driver>(win.get());
    return *drv;
}

}  // namespace qvtest
