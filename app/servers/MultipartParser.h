#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace servers {

// A streaming reader of a multipart/form-data body: it is fed the body in pieces of any size and
// hands each part's content on as it arrives, so a file part of any size passes through a buffer
// of about one piece. Parts may come in any order.
class MultipartParser {
public:
    struct Part {
        std::string name;                     // the form field's name
        std::optional<std::string> filename;  // present for a file field (may be empty: no file chosen)
        std::string contentType;
    };
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void partBegan(const Part& part) = 0;
        virtual void partData(std::string_view data) = 0;
        virtual void partEnded() = 0;
    };

    // The boundary from the request's "Content-Type"; empty: taken from the body's first line.
    MultipartParser(std::string boundary, Delegate& delegate);

    // False once the body is found malformed; later pieces are ignored.
    bool feed(std::string_view data);
    // The closing boundary has been read.
    bool isComplete() const { return state == State::Epilogue; }
    bool failed() const { return state == State::Failed; }
    // How many parts began.
    int partCount() const { return parts; }

    // The boundary parameter of a "Content-Type: multipart/form-data; boundary=..." text.
    static std::string boundaryFromContentType(std::string_view contentType);

private:
    enum class State { Preamble, AfterBoundary, Headers, Body, Epilogue, Failed };
    bool parseHeaders(std::string_view text);
    std::string boundary;
    std::string delimiter;  // CR LF "--" boundary
    Delegate& delegate;
    State state = State::Preamble;
    std::string buf;
    int parts = 0;
};

}  // namespace servers
