// SceneHelper's platform calls (declared in SceneHelper.h): the offline times for the
// debug view, quitting, and the Android quit confirmation.
#include <exception>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "lua/RunTimeDebug.h"
#include "platform/android/AndroidDevice.h"
#include "platform/android/AndroidPlatform.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

// Hands offline times to the debug view and ends the game, either directly or through the Android
// confirmation. Quitting saves the stored settings, asks Java's System.exit to end the process and
// then reaches the engine's own quit. Failed Java calls come back as results and are rethrown as
// JavaException: the quit path catches and logs them, while the confirmation lets them reach its
// caller. With no debug instance the times are dropped.
void SceneHelper::ShowOfflineInfo(int exitTime, int enterTime) {
    RunTimeDebug* debug = RunTimeDebug::Instance();
    if (!debug) return;
    debug->exitTime = exitTime;
    debug->enterTime = enterTime;
}

void SceneHelper::ApplicationQuit() {
    // Saving has to come first, since nothing after a successful System.exit would run. A failed
    // save is logged and does not stop the quit.
    if (auto saved = engine::Prefs::Save(); !saved)
        engine::Log::Format(engine::LogLevel::Error, "ApplicationQuit: the stored settings were not saved: {0}",
                            saved.error());
    // Throwing inside the block gives both Java failures one handler, and control still goes on to
    // the engine quit below.
    try {
        auto system = Game::Plat::AndroidPlatform::JavaBridge()->NewObject("java.lang.System", {});
        if (!system) throw Game::Plat::JavaException(system.error());
        auto exited = (*system)->CallStatic("exit", Game::Plat::JavaType::Void, {int32_t{0}});
        if (!exited) throw Game::Plat::JavaException(exited.error());
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Error, "ApplicationQuit::Android Quit has exception:{0}", e.what());
    }
    // On a phone the process is gone by now; the engine stand-in ends its run here.
    engine::Application::Quit(0);
}

void SceneHelper::AndroidBackExitGame(std::string_view title, std::string_view content, std::string_view confirm,
                                      std::string_view cancel) {
    engine::Log::Format(engine::LogLevel::Log, "AndroidBackExitGame title:{0} content:{1}", title, content);
    auto delegate =
        Game::Plat::AndroidPlatform::JavaBridge()->NewObject(AndroidDevice::kDelegateClass, {});
    if (!delegate) throw Game::Plat::JavaException(delegate.error());
    auto shown = (*delegate)->CallStatic("AndroidExitGame", Game::Plat::JavaType::Void,
                                         {std::string(title), std::string(content), std::string(confirm),
                                          std::string(cancel)});
    if (!shown) throw Game::Plat::JavaException(shown.error());
    engine::Log::Format(engine::LogLevel::Log, "AndroidBackExitGame title:{0} content:{1}", title, content);
}

}  // namespace Common::Utils
