/*
 * Turns a runtime type into the dotted, readable name that the singleton exception message
 * carries.
 */
#include "common/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "base/Strings.h"

namespace Common::Template::detail {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it must go back through std::free, not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    return base::ReplaceAll(name, "::", ".");
}

}  // namespace Common::Template::detail
