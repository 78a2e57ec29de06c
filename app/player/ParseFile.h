#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/player/ParseInfo.h"
#include "kit/foundation/XMLParser.h"

// Turns the text of a playlist file (M3U, RAM, CUE sheet, ASX) into its entries, in file order.
// The caller decodes the file into text first. Made for one use; no parser reports an error:
// malformed text gives fewer entries.
class ParseFile : public kit::XMLParserDelegate {
public:
    std::vector<ParseInfo> ParseM3U(std::string_view text);
    std::vector<ParseInfo> ParseRAM(std::string_view text);
    // folderPath: the folder that holds the sheet; every entry is its audio file in that folder.
    // Nothing when the sheet has no usable FILE line.
    std::optional<std::vector<ParseInfo>> ParseCUEFilePath(std::string_view text, std::string_view folderPath);
    std::vector<ParseInfo> ParseASX(std::string_view text);
    // The location unchanged, or percent-escaped as UTF-8 when it holds a space, a NUL or any
    // character outside ASCII.
    std::string ChangeToUFT8Encoding(std::string_view location) const;

    // The XML form of ASX: collects the references.
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        kit::XMLParser&, const std::string& elementName, const std::string& namespaceURI,
        const std::string& qualifiedName, const std::map<std::string, std::string>& attributes) override;

    std::shared_ptr<kit::XMLParser> xmlParser;  // the XML parser of the current parse
    std::vector<std::string> asxArray;          // the references collected by the XML parse
};
