#pragma once
// Errors raised while converting Lua values for native code. They are thrown
// only inside the bridge's own C++ frames and caught before control returns to
// Lua, where they become ordinary Lua errors with a clear message.
#include <stdexcept>
#include <string>

namespace Framework::Lua {

// A Lua value at stack index `index` could not be converted. `expected` names
// the wanted type ("number", "FollowCamera"); `detail`, when set, replaces the
// usual "X expected, got Y" text.
class ArgError : public std::runtime_error {
public:
    ArgError(int index, std::string expected, std::string detail = {})
        : std::runtime_error(expected), index_(index), expected_(std::move(expected)), detail_(std::move(detail)) {}

    int index() const { return index_; }
    const std::string& expected() const { return expected_; }
    const std::string& detail() const { return detail_; }

private:
    int index_;
    std::string expected_;
    std::string detail_;
};

// The value at `index` is a native object that has been destroyed.
class DestroyedError : public std::runtime_error {
public:
    DestroyedError(int index, std::string className)
        : std::runtime_error(className), index_(index), className_(std::move(className)) {}

    int index() const { return index_; }
    const std::string& className() const { return className_; }

private:
    int index_;
    std::string className_;
};

// For conversions written by other modules (Stack<T> specialisations).
[[noreturn]] inline void ThrowArgError(int index, std::string expected, std::string detail = {}) {
    throw ArgError(index, std::move(expected), std::move(detail));
}

}  // namespace Framework::Lua
