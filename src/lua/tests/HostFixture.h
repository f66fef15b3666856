#pragma once
// A fresh engine per test with the host's services filled from memory, and
// recordings of the tracking calls and launcher bar values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "lua/LuaManager.h"
#include "lua/ScriptContent.h"

namespace hosttest {

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine_ = std::make_unique<engine::Engine>();
        content_ = std::make_shared<Framework::Lua::ScriptContent>();
        auto& services = LuaManager::Services();
        content_->Install(services);
        services.Track = [this](const std::string& event, const std::string& properties) {
            tracked_.push_back(event + " " + properties);
        };
        services.SetLauncherProgress = [this](float percent) { bar_.push_back(percent); };
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(1.0f / 60.0f);
    }

    // The script map naming `addresses` plus Main, and the texts behind them.
    void SetScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
        std::string map = R"({"target": [)";
        for (size_t i = 0; i < scripts.size(); ++i) {
            if (i) map += ",";
            map += "\"" + scripts[i].first + "\"";
            content_->Set(scripts[i].first, scripts[i].second);
        }
        map += "]}";
        content_->Set(std::string(LuaManager::kLuaMapFile), map);
    }

    // Runs a chunk in the host's environment and returns its first result.
    Framework::Lua::LuaValue Eval(const std::string& chunk) {
        auto results = host()->LuaEnv()->DoString(chunk, "test");
        EXPECT_TRUE(results.ok()) << (results.ok() ? "" : results.error());
        if (!results.ok() || results->empty()) return {};
        return results->front();
    }

    // The host, created on first use and kept through a quit (when Instance() gives null).
    LuaManager* host() {
        if (!host_.get()) host_ = LuaManager::Instance();
        return host_.get();
    }

    engine::Handle<LuaManager> host_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<Framework::Lua::ScriptContent> content_;
    std::vector<std::string> tracked_;
    std::vector<float> bar_;
};

}  // namespace hosttest
