#include "app/remote/ServerFormFields.h"

#include "kit/foundation/StringTable.h"

namespace remote {

std::shared_ptr<kit::Label> formLabel(const std::string& englishText) {
    auto l = std::make_shared<kit::Label>();
    l->setText(kit::localized(englishText));
    return l;
}

std::shared_ptr<kit::TextField> formField(kit::ReturnKeyType returnKey) {
    auto f = std::make_shared<kit::TextField>();
    f->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    f->setReturnKeyType(returnKey);
    f->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    f->setAutocorrectionType(kit::TextAutocorrectionType::No);
    return f;
}

}  // namespace remote
