// AppFramework: what `storey run` and `storey exec` get set up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Framework.h"
#include "data/BinarySerialize.h"
#include "engine/core/Log.h"
#include "engine/web/WebRequest.h"
#include "engine/web/testing/TestHttpServer.h"
#include "lua/LuaManager.h"

namespace {

// Builds the framework inside the test process and checks it layer by layer: data paths, binder
// count, bound Lua classes and finally a web request to a local server. Engine and Lua host are
// also reached through static calls, so the order counts: Create comes first, and InitLuaEnv
// before the script that looks for the classes. The framework is reset while the server and the
// temporary folder still exist, and before console logging is switched back on.
TEST(AppFramework, DataFoldersSerializerBindersAndTheHttpClientInTheFrame) {
    engine::Log::SetConsoleEnabled(false);
    base::testing::TempDir data;
    auto framework = storey_app::AppFramework::Create({.dataDir = data.path(), .sampleDir = {}});
    ASSERT_TRUE(framework.ok()) << framework.error();
    engine::Engine& engine = (*framework)->engine();

    EXPECT_EQ(engine::Application::persistentDataPath(), (data.path() / "PersistentData").generic_string());
    EXPECT_EQ(Common::Template::BinarySerialize::PersistentDataPath(),
              engine::Application::persistentDataPath());
    EXPECT_EQ(LuaManager::Services().binders.size(), storey_app::ModuleBinders().size());

    // Every module's classes reach the host's environment.
    LuaManager::Instance()->InitLuaEnv();
    auto bound = LuaManager::Instance()->LuaEnv()->DoString(
        "return Engine.GameObject ~= nil and Common.Utils.LuaTableText ~= nil and LuaManager ~= nil");
    ASSERT_TRUE(bound.ok());
    EXPECT_TRUE(bound->front().AsBool());

    // Requests complete through the frame alone: the frame polls the engine's client.
    engine::TestHttpServer server;
    server.ServeBytes("/ping", "pong", "text/plain");
    auto request = engine::WebRequest::Get(server.Url("/ping"));
    bool completed = false;
    request->SetOnCompleted([&](const std::shared_ptr<engine::WebRequest>&) { completed = true; });
    ASSERT_TRUE(request->Send().ok());
    // The steps advance simulated time, but the server answers in real time, hence the sleep after
    // each one. The cap of 5000 frames allows at least 5 s, after which the test fails instead of
    // hanging.
    for (int frame = 0; frame < 5000 && !completed; ++frame) {
        engine.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(completed) << "after " << engine::Time::frameCount() << " frames";
    EXPECT_EQ(request->text(), "pong");
    framework->reset();
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
