#include "app/servers/MultipartParser.h"

#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"

namespace servers {

namespace {
constexpr std::size_t kMaxHeaderBytes = 16384;

// The value of parameter `key` in a header value such as `form-data; name="a"; filename="b"`.
std::optional<std::string> parameter(std::string_view value, std::string_view key) {
    std::size_t pos = 0;
    while (pos < value.size()) {
        auto semi = value.find(';', pos);
        if (semi == std::string_view::npos) return std::nullopt;
        pos = semi + 1;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
        auto eq = value.find('=', pos);
        if (eq == std::string_view::npos) return std::nullopt;
        auto name = kit::text::trim(value.substr(pos, eq - pos));
        pos = eq + 1;
        std::string v;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            // Browsers write a backslash as it is (a Windows path) and a quote as %22.
            while (pos < value.size() && value[pos] != '"') v += value[pos++];
            ++pos;
        } else {
            auto end = value.find(';', pos);
            if (end == std::string_view::npos) end = value.size();
            v = kit::text::trim(value.substr(pos, end - pos));
            pos = end;
        }
        if (kit::text::compareCaseInsensitive(name, key) == 0) return v;
    }
    return std::nullopt;
}
}  // namespace

std::string MultipartParser::boundaryFromContentType(std::string_view contentType) {
    return parameter(contentType, "boundary").value_or("");
}

MultipartParser::MultipartParser(std::string b, Delegate& d) : boundary(std::move(b)), delegate(d) {
    if (!boundary.empty()) delimiter = "\r\n--" + boundary;
}

bool MultipartParser::parseHeaders(std::string_view text) {
    Part part;
    for (const auto& line : kit::text::split(text, "\r\n")) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto name = kit::text::trim(std::string_view(line).substr(0, colon));
        auto value = kit::text::trim(std::string_view(line).substr(colon + 1));
        if (kit::text::compareCaseInsensitive(name, "Content-Disposition") == 0) {
            part.name = parameter(value, "name").value_or("");
            if (auto star = parameter(value, "filename*")) {  // RFC 5987: charset''escaped
                auto quote = star->find("''");
                auto decoded = kit::url::percentUnescape(quote == std::string::npos ? *star : star->substr(quote + 2));
                if (decoded) part.filename = *decoded;
            }
            if (!part.filename) part.filename = parameter(value, "filename");
        } else if (kit::text::compareCaseInsensitive(name, "Content-Type") == 0) {
            part.contentType = value;
        }
    }
    ++parts;
    delegate.partBegan(part);
    return true;
}

bool MultipartParser::feed(std::string_view data) {
    if (state == State::Failed) return false;
    if (state == State::Epilogue) return true;
    buf.append(data);
    for (;;) {
        switch (state) {
            case State::Preamble: {
                if (boundary.empty()) {  // the first line is the boundary line
                    auto eol = buf.find("\r\n");
                    if (eol == std::string::npos) {
                        if (buf.size() > kMaxHeaderBytes) state = State::Failed;
                        return state != State::Failed;
                    }
                    if (eol < 3 || buf.compare(0, 2, "--") != 0) {
                        state = State::Failed;
                        return false;
                    }
                    boundary = buf.substr(2, eol - 2);
                    delimiter = "\r\n--" + boundary;
                    buf.erase(0, eol);
                    state = State::AfterBoundary;
                    break;
                }
                // The first boundary may open the body or follow a preamble line.
                std::string first = "--" + boundary;
                if (buf.compare(0, first.size(), first) == 0) {
                    buf.erase(0, first.size());
                    state = State::AfterBoundary;
                    break;
                }
                auto at = buf.find(delimiter);
                if (at == std::string::npos) {
                    if (buf.size() >= delimiter.size()) buf.erase(0, buf.size() - delimiter.size() + 1);
                    return true;
                }
                buf.erase(0, at + delimiter.size());
                state = State::AfterBoundary;
                break;
            }
            case State::AfterBoundary: {
                if (buf.size() < 2) return true;
                if (buf.compare(0, 2, "--") == 0) {
                    state = State::Epilogue;
                    buf.clear();
                    return true;
                }
                // Linear white space may follow a boundary before its line end.
                auto eol = buf.find("\r\n");
                if (eol == std::string::npos) {
                    if (buf.size() > 256) state = State::Failed;
                    return state != State::Failed;
                }
                if (!kit::text::trim(std::string_view(buf).substr(0, eol)).empty()) {
                    state = State::Failed;
                    return false;
                }
                buf.erase(0, eol + 2);
                state = State::Headers;
                break;
            }
            case State::Headers: {
                std::size_t end;
                if (buf.compare(0, 2, "\r\n") == 0) end = 0;  // a part without header lines
                else if ((end = buf.find("\r\n\r\n")) != std::string::npos) end += 2;
                if (end == std::string::npos) {
                    if (buf.size() > kMaxHeaderBytes) {
                        state = State::Failed;
                        return false;
                    }
                    return true;
                }
                if (end > kMaxHeaderBytes) {
                    state = State::Failed;
                    return false;
                }
                parseHeaders(std::string_view(buf).substr(0, end));
                buf.erase(0, end + 2);
                state = State::Body;
                break;
            }
            case State::Body: {
                auto at = buf.find(delimiter);
                if (at == std::string::npos) {
                    // Everything but a tail that could be the start of the delimiter goes on now.
                    if (buf.size() >= delimiter.size()) {
                        auto n = buf.size() - delimiter.size() + 1;
                        delegate.partData(std::string_view(buf).substr(0, n));
                        buf.erase(0, n);
                    }
                    return true;
                }
                if (at > 0) delegate.partData(std::string_view(buf).substr(0, at));
                buf.erase(0, at + delimiter.size());
                delegate.partEnded();
                state = State::AfterBoundary;
                break;
            }
            case State::Epilogue:
                return true;
            case State::Failed:
                return false;
        }
    }
}

}  // namespace servers
