/*
 * Records Java calls and answers them from scripts. The bridge and the objects it makes share one
 * State through shared_ptr, holding the scripts, the call list and the journal. NewObject records
 * a construction itself, while instance and static calls both pass through State::Answer, which
 * records first and then picks a failure, a scripted result or a zero value.
 */
#include "platform/android/RecordingJavaBridge.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>

namespace Game::Plat {

namespace {
constexpr const char* kService = "java";

// Each value must hold the alternative that JavaTypeOf maps back to the same type, hence
// int32_t{0} and int64_t{0} instead of a bare 0.
JavaValue ZeroOf(JavaType type) {
    switch (type) {
        case JavaType::Boolean: return false;
        case JavaType::Int: return int32_t{0};
        case JavaType::Long: return int64_t{0};
        case JavaType::Double: return 0.0;
        case JavaType::String: return std::string();
        case JavaType::Void: break;
    }
    return std::monostate{};
}
}  // namespace

const char* JavaCallKindName(JavaCall::Kind kind) {
    switch (kind) {
        case JavaCall::Kind::New: return "new";
        case JavaCall::Kind::Instance: return "instance";
        case JavaCall::Kind::Static: return "static";
    }
    return "static";
}

std::string DescribeJavaCall(const JavaCall& call) {
    std::vector<std::string> args;
    args.reserve(call.args.size());
    for (const JavaValue& a : call.args) args.push_back(JavaValueText(a));
    // A construction has no method name, so its text shows the class instead and leaves out the
    // result type.
    const bool made = call.kind == JavaCall::Kind::New;
    std::string text = fmt::format("{} {}({})", JavaCallKindName(call.kind), made ? call.className : call.method,
                                   fmt::join(args, ", "));
    if (!made) text += std::string(" -> ") + JavaTypeName(call.returns);
    return text;
}

struct RecordingJavaBridge::State {
    std::shared_ptr<SDK::ServiceJournal> journal;
    std::map<std::string, JavaValue, std::less<>> results;
    std::map<std::string, std::string, std::less<>> failures;
    std::vector<JavaCall> calls;

    // Records the call before choosing the answer, so failing calls are listed too. The order of
    // the checks is the rule: a scripted failure beats everything, even for void calls, then void
    // ignores results, then an unscripted method gives a zero value.
    base::Result<JavaValue> Answer(JavaCall call) {
        std::vector<std::string> text;
        text.reserve(call.args.size());
        for (const JavaValue& a : call.args) text.push_back(JavaValueText(a));
        // The arguments stay out of the log: they may be payment or identity data.
        journal->Record(kService, call.method, std::move(text), /*hidden=*/true);
        // Copied out because call is moved into the list just below, while both values are still
        // needed to choose the answer.
        const std::string method = call.method;
        const JavaType returns = call.returns;
        calls.push_back(std::move(call));

        if (auto f = failures.find(method); f != failures.end()) return base::Fail(f->second);
        if (returns == JavaType::Void) return JavaValue{};
        auto r = results.find(method);
        if (r == results.end()) return ZeroOf(returns);
        // Types must match exactly, with no conversion: int32_t{7} scripted for a String call
        // fails with "getSysUdid returns int, not String". A scripted null counts as void, so it
        // fails here as well.
        if (JavaTypeOf(r->second) != returns)
            return base::Fail(fmt::format("{} returns {}, not {}", method, JavaTypeName(JavaTypeOf(r->second)),
                                          JavaTypeName(returns)));
        return r->second;
    }
};

namespace {

// Holds the state, not the bridge, so it can go on recording and answering after the bridge is
// gone. The class name goes into the record only; scripts are looked up by method name alone.
class RecordingJavaObject final : public IJavaObject {
public:
    RecordingJavaObject(std::shared_ptr<RecordingJavaBridge::State> state, std::string className)
        : state_(std::move(state)), className_(std::move(className)) {}

    const std::string& ClassName() const override { return className_; }

    base::Result<JavaValue> Call(const std::string& method, JavaType returns,
                                 const std::vector<JavaValue>& args) override {
        return state_->Answer({JavaCall::Kind::Instance, className_, method, returns, args});
    }
    base::Result<JavaValue> CallStatic(const std::string& method, JavaType returns,
                                       const std::vector<JavaValue>& args) override {
        return state_->Answer({JavaCall::Kind::Static, className_, method, returns, args});
    }

private:
    std::shared_ptr<RecordingJavaBridge::State> state_;
    std::string className_;
};

}  // namespace

RecordingJavaBridge::RecordingJavaBridge(std::shared_ptr<SDK::ServiceJournal> journal)
    : state_(std::make_shared<State>()) {
    state_->journal = std::move(journal);
}

base::Result<std::unique_ptr<IJavaObject>> RecordingJavaBridge::NewObject(const std::string& className,
                                                                          const std::vector<JavaValue>& args) {
    // The journal shows the class; constructor arguments are kept in Calls() only.
    state_->journal->Record(kService, "new", {className});
    state_->calls.push_back({JavaCall::Kind::New, className, {}, JavaType::Void, args});
    // Class names and method names share one failure map. A failed construction is already
    // recorded at this point, but no object is made.
    if (auto f = state_->failures.find(className); f != state_->failures.end()) return base::Fail(f->second);
    return std::unique_ptr<IJavaObject>(std::make_unique<RecordingJavaObject>(state_, className));
}

// Replaces an earlier result but leaves a scripted failure of the same method in force until
// ClearFailure.
void RecordingJavaBridge::SetResult(const std::string& method, JavaValue value) {
    state_->results[method] = std::move(value);
}
void RecordingJavaBridge::ClearResult(const std::string& method) { state_->results.erase(method); }
void RecordingJavaBridge::SetFailure(const std::string& method, std::string error) {
    state_->failures[method] = std::move(error);
}
void RecordingJavaBridge::ClearFailure(const std::string& method) { state_->failures.erase(method); }
// Returns a copy, so a list taken earlier does not change with later calls or ClearCalls.
std::vector<JavaCall> RecordingJavaBridge::Calls() const { return state_->calls; }
// Empties the call list only; scripted results and failures stay, as does the journal.
void RecordingJavaBridge::ClearCalls() { state_->calls.clear(); }

}  // namespace Game::Plat
