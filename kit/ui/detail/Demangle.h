#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace kit::detail {

// "QuorivistaAboutViewController" for an object of that class (namespaces kept: "kit::Label").
inline std::string demangle(const std::type_info& t) {
    int status = 0;
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && s) ? s : t.name();
    std::free(s);
    return out;
}

}  // namespace kit::detail
