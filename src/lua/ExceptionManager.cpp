/*
 * Listens to the engine log while the component is enabled and passes error-level entries to one
 * class-wide callback; the listener id prevents double registration and a flag stops recursion.
 */
#include "lua/ExceptionManager.h"

#include <utility>

void ExceptionManager::SetExceptionCallback(ExceptionCallback callback) {
    m_exceptionToLua = std::move(callback);
}

void ExceptionManager::OnEnable() {
    if (listener_ == 0) listener_ = engine::Log::AddListener(&ExceptionManager::Forward);
}

void ExceptionManager::OnDisable() {
    if (listener_ == 0) return;
    engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void ExceptionManager::Forward(const engine::LogEntry& entry) {
    switch (entry.level) {
        case engine::LogLevel::Error:
        case engine::LogLevel::Assert:
        case engine::LogLevel::Exception:
            break;
        case engine::LogLevel::Log:
        case engine::LogLevel::Warning:
            return;
    }
    if (!m_exceptionToLua || forwarding_) return;
    // Copied: the callback may replace itself while it runs.
    ExceptionCallback callback = m_exceptionToLua;
    forwarding_ = true;
    try {
        callback(entry.text, entry.stackTrace);
    } catch (...) {
        // a native callback that throws is not the log's problem
    }
    // Reached after a throw as well, because the handler above swallows it; left true, the flag
    // would block every later entry.
    forwarding_ = false;
}
