#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::detail {

// What the headless web engine needs of a page, read with libxml2's HTML parser (forgiving, as
// browsers are; no network, no entities from outside): its title, the links a person can follow,
// the frames it loads and the forms it can send. Addresses are as written in the page; `base`
// is its <base href>, if any.
struct HTMLDocument {
    struct Link {
        std::string href, text, target;
    };
    struct Form {
        std::string name, id, action, method;  // method lower case, "get" when not given
        std::vector<std::pair<std::string, std::string>> fields;  // the values it sends as it stands
    };
    std::string title, base;
    std::vector<Link> links;
    std::vector<std::string> frames;  // <frame src> and <iframe src>, in document order
    std::vector<Form> forms;

    // `charset`: the one the response named, if any.
    static HTMLDocument parse(std::string_view html, std::string_view charset = {});
};

// application/x-www-form-urlencoded, as browsers send forms.
std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace kit::detail
