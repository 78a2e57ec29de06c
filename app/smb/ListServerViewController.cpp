#include "app/smb/ListServerViewController.h"

#include <algorithm>

#include "app/settings/ServerCredentials.h"
#include "kit/foundation/Text.h"

ListServerViewController* ListServerViewController::sharedInstance() {
    static auto* instance = new ListServerViewController();
    return instance;
}

std::vector<kit::Value> sortedByServerAddress(const kit::Value& records) {
    std::vector<kit::Value> out;
    for (auto& r : records.arr())
        if (r.isDictionary()) out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const kit::Value& a, const kit::Value& b) {
        return kit::text::compareLocalizedCaseInsensitive(a["serverAddress"].toText().value_or(""),
                                                         b["serverAddress"].toText().value_or("")) < 0;
    });
    return out;
}

void ListServerViewController::initLibSmb() {
    // The settings entry is the list's store (a deletion writes the array back to it), so the list
    // always follows it; a missing entry is an empty list.
    auto saved = credentials::readRecords(kInformationArray);
    dataSourceArray = std::make_shared<std::vector<kit::Value>>(sortedByServerAddress(saved));
}

void ListServerViewController::autofindSMBServer() {
    browser = std::make_shared<BrowserViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_smb._tcp.", "local.");
}
