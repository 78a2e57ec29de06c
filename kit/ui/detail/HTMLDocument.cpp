#include "kit/ui/detail/HTMLDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <climits>
#include <string>

#include "kit/foundation/Handle.h"
#include "kit/foundation/Text.h"

namespace kit::detail {

namespace {

std::string collapse(std::string_view s) {
    std::string out;
    bool space = false;
    for (unsigned char c : s) {
        if (std::isspace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += char(c);
    }
    return out;
}

bool named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && n->name && xmlStrcasecmp(n->name, BAD_CAST name) == 0;
}

std::string attribute(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, BAD_CAST name);
    if (!v) return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

bool hasAttribute(const xmlNode* n, const char* name) { return xmlHasProp(n, BAD_CAST name) != nullptr; }

std::string textOf(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    if (!v) return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

void collectFields(const xmlNode* n, HTMLDocument::Form& form) {
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string name = attribute(c, "name");
        if (named(c, "input") && !name.empty() && !hasAttribute(c, "disabled")) {
            const std::string type = text::lowercaseASCII(attribute(c, "type"));
            if (type == "submit" || type == "button" || type == "image" || type == "reset" || type == "file") continue;
            if (type == "checkbox" || type == "radio") {
                if (hasAttribute(c, "checked"))
                    form.fields.emplace_back(name, hasAttribute(c, "value") ? attribute(c, "value") : "on");
                continue;
            }
            form.fields.emplace_back(name, attribute(c, "value"));
            continue;
        }
        if (named(c, "textarea") && !name.empty()) {
            form.fields.emplace_back(name, textOf(c));
            continue;
        }
        if (named(c, "select") && !name.empty()) {
            const xmlNode* chosen = nullptr;
            const xmlNode* first = nullptr;
            for (const xmlNode* o = c->children; o; o = o->next) {
                if (!named(o, "option")) continue;
                if (!first) first = o;
                if (hasAttribute(o, "selected")) chosen = o;
            }
            if (!chosen) chosen = first;
            if (chosen)
                form.fields.emplace_back(name, hasAttribute(chosen, "value") ? attribute(chosen, "value")
                                                                              : collapse(textOf(chosen)));
            continue;
        }
        collectFields(c, form);
    }
}

void walk(const xmlNode* n, HTMLDocument& doc) {
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            if (named(n, "title") && doc.title.empty()) {
                doc.title = collapse(textOf(n));
            } else if (named(n, "base") && doc.base.empty()) {
                doc.base = attribute(n, "href");
            } else if ((named(n, "a") || named(n, "area")) && hasAttribute(n, "href")) {
                doc.links.push_back({attribute(n, "href"), collapse(textOf(n)), attribute(n, "target")});
            } else if ((named(n, "frame") || named(n, "iframe")) && hasAttribute(n, "src")) {
                doc.frames.push_back(attribute(n, "src"));
            } else if (named(n, "form")) {
                HTMLDocument::Form form{attribute(n, "name"), attribute(n, "id"), attribute(n, "action"),
                                        text::lowercaseASCII(attribute(n, "method")), {}};
                if (form.method != "post") form.method = "get";
                collectFields(n, form);
                doc.forms.push_back(std::move(form));
            }
        }
        walk(n->children, doc);
    }
}

}  // namespace

HTMLDocument HTMLDocument::parse(std::string_view html, std::string_view charset) {
    HTMLDocument doc;
    if (html.empty() || html.size() > INT_MAX) return doc;
    // The charset the server named; else UTF-8 when the bytes are UTF-8, else what the page
    // itself declares (or Latin-1, the parser's own default).
    std::string encoding(charset);
    if (encoding.empty() && text::isValidUTF8(html)) encoding = "UTF-8";
    Handle<xmlDoc, xmlFreeDoc> parsed(htmlReadMemory(html.data(), int(html.size()), nullptr,
                                                     encoding.empty() ? nullptr : encoding.c_str(),
                                                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                                         HTML_PARSE_NONET));
    if (!parsed) return doc;
    walk(xmlDocGetRootElement(parsed.get()), doc);
    return doc;
}

std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto encode = [](const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
                out += char(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += encode(name) + "=" + encode(value);
    }
    return out;
}

}  // namespace kit::detail
