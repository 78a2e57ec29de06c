#pragma once
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

// The controls of the server forms: a label with its text from the string table, and a field for
// an address or a login (rounded, no capitals, no corrections) with its return key.
namespace remote {

std::shared_ptr<kit::Label> formLabel(const std::string& englishText);
std::shared_ptr<kit::TextField> formField(kit::ReturnKeyType returnKey);

}  // namespace remote
