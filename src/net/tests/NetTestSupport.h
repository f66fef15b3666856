#pragma once
// Shared set-up of the HTTPManager tests: a fresh engine whose frame polls a
// web client of the test's own (as the framework's set-up does for the default
// client), a fresh HTTPManager sending on it, test servers that outlive the
// client (so no server waits for an idle keep-alive connection to time out when
// it stops), and frame loops with a time limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "engine/web/testing/TestHttpServer.h"
#include "net/HTTPManager.h"

namespace nettest {

using namespace std::chrono_literals;

inline engine::WebClientOptions LocalOptions() {
    engine::WebClientOptions options;
    options.useEnvironmentProxy = false;  // tests talk to 127.0.0.1 only
    return options;
}

class NetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        client_ = std::make_unique<engine::WebClient>(LocalOptions());
        engine::EngineOptions options;
        options.loadSettingsFiles = false;
        options.streamingAssetsPath = streaming_.path();
        engine_ = std::make_unique<engine::Engine>(options);
        poll_ = engine_->AddFrameHook(engine::FramePhase::EarlyUpdate, [this] { client_->Poll(); });
        NewManager();
    }
    void TearDown() override {
        HTTPManager::DestroyInstance();
        poll_.Reset();
        engine_.reset();
        client_.reset();
        servers_.clear();
        engine::Log::SetConsoleEnabled(true);
    }

    // A fresh HTTPManager (it captures its header values when created).
    void NewManager() {
        HTTPManager::DestroyInstance();
        http_ = HTTPManager::Instance();
        http_->SetClient(client_.get());
    }

    // A server that lives until the end of the test, after the client is gone.
    engine::TestHttpServer& Server(engine::TestHttpServer::Options options = {}) {
        servers_.push_back(std::make_unique<engine::TestHttpServer>(options));
        return *servers_.back();
    }
    engine::WebClient& client() { return *client_; }

    // Runs frames (each followed by a short sleep, so transfers move) until
    // `done` holds or `limit` has passed. Returns `done()`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine_->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::filesystem::path persistent() const { return engine::Application::persistentDataPath(); }
    std::filesystem::path streaming() const { return streaming_.path(); }

    base::testing::TempDir streaming_;
    std::vector<std::unique_ptr<engine::TestHttpServer>> servers_;
    std::unique_ptr<engine::WebClient> client_;
    std::unique_ptr<engine::Engine> engine_;
    engine::FrameHook poll_;
    HTTPManager* http_ = nullptr;
};

// A callback that keeps the request it was handed and how often it ran.
struct ResultSink {
    std::shared_ptr<engine::WebRequest> request;
    int calls = 0;
    HTTPResult Callback() {
        return [this](std::shared_ptr<engine::WebRequest> r) {
            request = std::move(r);
            ++calls;
        };
    }
    bool done() const { return calls > 0; }
};

}  // namespace nettest
