#pragma once
// ReflectionHelper: the name of the class a call comes from, for log prefixes.
//
// C++ has no run-time stack reflection, so the caller's class is read from the
// caller's source location: std::source_location::current() is taken as a
// default argument, i.e. at the call site, and its function signature gives the
// class of the calling method. A helper that logs on behalf of its own caller
// takes a std::source_location parameter the same way and passes it on.
//
// The name is the last qualifier before the method name, without template
// arguments; lambdas inside a method report the method's class. A name that
// cannot be found (a free function at global scope, an unexpected signature)
// gives "UnknowClassName". Namespaces and classes cannot be told apart from the
// text, so a free function inside a namespace reports the namespace's name.
#include <source_location>
#include <string>
#include <string_view>

namespace Common::Utils {

class ReflectionHelper {
public:
    static constexpr std::string_view kUnknown = "UnknowClassName";

    static std::string GetCurrentClassName(std::source_location where = std::source_location::current());

    // The class name found in a compiler function signature such as
    // "void Game::ResManager::Load(int)" (exposed for tests).
    static std::string ClassNameFromSignature(std::string_view signature);
};

}  // namespace Common::Utils
