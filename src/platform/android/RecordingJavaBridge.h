#pragma once
// Game::Plat::RecordingJavaBridge: the Java bridge of a Linux run. Every object made
// and every method called is kept with its typed arguments (Calls()) and written into
// the service journal (service "java": "new" with the class name, then one entry per
// call named after the Java method). Answers come from the "Java side" members:
//
//   bridge.SetResult("getSysUdid", std::string("a1b2"));    // every later call answers "a1b2"
//   bridge.SetFailure("WechatPay", "no such method");        // calls of WechatPay fail
//
// An unscripted call answers its result type's zero value (false, 0, 0.0, "").
// A scripted answer of another type than the call asks for fails the call, as a
// method signature mismatch would; a void call drops any scripted answer.
//
// Argument values may be payment orders or identity data: the journal keeps them, the
// log never shows them (only the method name).
//
// Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/android/JavaBridge.h"
#include "sdk/ServiceJournal.h"

namespace Game::Plat {

struct JavaCall {
    enum class Kind { New, Instance, Static };
    Kind kind = Kind::Static;
    std::string className;
    std::string method;  // empty for New
    JavaType returns = JavaType::Void;
    std::vector<JavaValue> args;
};

// "new", "instance", "static".
const char* JavaCallKindName(JavaCall::Kind kind);

// "new com.example.Delegate()", "instance init() -> void", "static Track(wa,init, {}) -> void".
std::string DescribeJavaCall(const JavaCall& call);

class RecordingJavaBridge final : public IJavaBridge {
public:
    explicit RecordingJavaBridge(std::shared_ptr<SDK::ServiceJournal> journal);

    base::Result<std::unique_ptr<IJavaObject>> NewObject(const std::string& className,
                                                         const std::vector<JavaValue>& args) override;

    // ---- the Java side (for any class; a method name stands for all its overloads)
    void SetResult(const std::string& method, JavaValue value);
    void ClearResult(const std::string& method);
    // Calls of `method` (and objects of a class named `method`) fail with `error` until cleared.
    void SetFailure(const std::string& method, std::string error);
    void ClearFailure(const std::string& method);

    // Everything made and called, in order (failed calls too).
    std::vector<JavaCall> Calls() const;
    void ClearCalls();

    // The shared state of the bridge and the objects it made (which may outlive it).
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Game::Plat
