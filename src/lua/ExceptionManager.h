#pragma once
// ExceptionManager: forwards the engine's error log entries to one script callback.
//
//     ExceptionManager.Instance:SetExceptionCallback(function(text, stackTrace) ... end)
//
// While the component is enabled it listens to the engine log: errors,
// assertions and exceptions reach the callback with their text and stack trace;
// warnings and plain log lines do not. No native code creates it: it exists once
// something (the scripts) asks for its Instance. An entry logged while the
// callback runs (its own failure, say) is not forwarded again.
#include <functional>
#include <string>

#include "common/UGlobalSingleton.h"
#include "engine/core/Log.h"

class ExceptionManager : public Common::Template::UGlobalSingleton<ExceptionManager> {
    STOREY_COMPONENT(ExceptionManager)

  public:
    using ExceptionCallback = std::function<void(const std::string& text, const std::string& stackTrace)>;

    // The callback (class-wide; none at first).
    static inline ExceptionCallback m_exceptionToLua;

    // Stores the callback, replacing an earlier one (an empty one stops forwarding).
    void SetExceptionCallback(ExceptionCallback callback);

    bool IsListening() const { return listener_ != 0; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    static void Forward(const engine::LogEntry& entry);

    engine::Log::ListenerId listener_ = 0;
    // True while the callback runs: what it logs is not forwarded to it again.
    static inline bool forwarding_ = false;
};
