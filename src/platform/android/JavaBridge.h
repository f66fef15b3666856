#pragma once
// Game::Plat::IJavaBridge: the engine's bridge into the Android Java runtime as the
// framework uses it: make an object of a Java class by name, then call the object's
// instance methods and its class's static methods with typed arguments and a typed
// result.
//
//   auto object = bridge.NewObject("com.example.Delegate", {});
//   auto udid = (*object)->CallStatic("getSysUdid", JavaType::String, {});  // Result<JavaValue>
//
// On a phone the implementation goes through JNI; on Linux RecordingJavaBridge records
// every call and answers from scripted results. Calls return their failure as a
// Result; code that must raise the bridge's error to its own caller throws
// JavaException.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/Result.h"

namespace Game::Plat {

enum class JavaType { Void, Boolean, Int, Long, Double, String };

// "void", "boolean", "int", "long", "double", "String".
const char* JavaTypeName(JavaType type);

// A value crossing the bridge. std::monostate is Java's null (as an argument) and the
// result of a void method.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string>;

// The Java type a value travels as; null has none (Void).
JavaType JavaTypeOf(const JavaValue& value);

// A value as text: strings as they are, "null", "true"/"false", numbers as written.
std::string JavaValueText(const JavaValue& value);

// The bridge's error, raised by callers whose contract is to pass it on.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IJavaObject {
public:
    virtual ~IJavaObject() = default;
    virtual const std::string& ClassName() const = 0;
    // An instance method of this object.
    virtual base::Result<JavaValue> Call(const std::string& method, JavaType returns,
                                         const std::vector<JavaValue>& args) = 0;
    // A static method of this object's class.
    virtual base::Result<JavaValue> CallStatic(const std::string& method, JavaType returns,
                                               const std::vector<JavaValue>& args) = 0;
};

class IJavaBridge {
public:
    virtual ~IJavaBridge() = default;
    // A new object of `className`, made by its constructor taking `args`.
    virtual base::Result<std::unique_ptr<IJavaObject>> NewObject(const std::string& className,
                                                                 const std::vector<JavaValue>& args) = 0;
};

}  // namespace Game::Plat
