#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings that are edited by picking one row of a fixed list. Each list is a screen class
// of its own name; CheckMarkListController shows any of them.
struct CheckMarkChoice {
    std::string display;  // English; shown through the string table
    std::string stored;   // what a tap stores under the key (English)
    std::string value;    // what a tap stores under the list's value key, if it has one
};

struct CheckMarkList {
    std::string className;
    std::string key;  // empty: the opener names the key before each push (gestures)
    std::vector<CheckMarkChoice> choices;
    bool savesWhenDisappearing = false;
    std::string reuseIdentifier = "CheckMarkCellIdentifier";
    std::string valueKey;  // also written on a choice: the row's value
    std::string indexKey;  // also written on a choice: the row number ("%d")
};

namespace checkmark {

// Every list, in the order of the settings screen's rows.
const std::vector<CheckMarkList>& lists();
// The list of a screen class ("AudioIndexListController"); throws for an unknown name.
const CheckMarkList& list(std::string_view className);

// The gesture actions, in the order the picker lists them.
const std::vector<std::string>& gestureActions();

}  // namespace checkmark
