#include "app/servers/ConvertHttp.h"

std::shared_ptr<kit::net::HTTPResponse> ConvertHttp::httpResponseForMethodURI(const std::string&, const std::string&) {
    // The relay serves no files of its own: without a response class for the request's
    // protocol there is nothing to answer.
    return nullptr;
}
