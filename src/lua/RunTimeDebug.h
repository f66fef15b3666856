#pragma once
// RunTimeDebug: two timing values the scene helper library writes for the
// scripts (exitTime, enterTime). It has no frame work.
#include "common/UGlobalSingleton.h"
#include "engine/core/Log.h"

class RunTimeDebug : public Common::Template::UGlobalSingleton<RunTimeDebug> {
    STOREY_COMPONENT(RunTimeDebug)

  public:
    int exitTime = 0;
    int enterTime = 0;

    // Writes "RunTimeDebug" to the log (also the creation hook).
    void Init() override { engine::Log::Info("RunTimeDebug"); }
};
