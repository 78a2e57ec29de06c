#pragma once
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/Value.h"

namespace qvtest {

// The settings the launch writes when they are missing (and the reset of all settings writes
// whatever is stored), in the order the launch writes them.
const std::vector<std::pair<std::string, kit::Value>>& launchDefaults();

}  // namespace qvtest
