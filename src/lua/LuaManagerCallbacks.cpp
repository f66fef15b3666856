// LuaManager: the engine's callbacks, relayed to the main script's lifecycle
// functions.
#include "lua/LuaManager.h"

#include "engine/core/Time.h"

void LuaManager::Start() {
    StartCoroutine(CallInitWhenReady());
}

engine::Routine LuaManager::CallInitWhenReady() {
    co_await engine::WaitUntil([this] { return bInitCompleted; });
    if (m_pInit) m_pInit();
}

void LuaManager::Update() {
    m_retiredEnv.reset();  // no call into it is running between frames
    if (m_pUpdate) m_pUpdate(engine::Time::deltaTime());
    if (m_pLuaEnv) (void)m_pLuaEnv->Tick();
}

void LuaManager::OnApplicationPause(bool paused) {
    if (m_pPause) m_pPause(paused);
}

void LuaManager::OnApplicationQuit() {
    UGlobalSingleton::OnApplicationQuit();
    if (m_pQuit) m_pQuit();
}

void LuaManager::OnDisable() {
    if (m_pDestory) m_pDestory();
}

void LuaManager::OnDestroy() {
    Reset();
    m_pPause = nullptr;
    Dispose();
}
