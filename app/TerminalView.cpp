#include "TerminalView.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>

#include "boot/HintView.h"
#include "boot/Labels.h"
#include "boot/UpdateView.h"
#include "ui/GameCanvas.h"
#include "boot/launcher/GameLauncher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "scene/SceneHelper.h"

namespace storey_app {

namespace {

using Common::Utils::SceneHelper;
using engine::GameObject;

// A live, shown object named `name` below the UI canvas (null when none).
GameObject* Shown(const char* name) {
    if (!Game::GameCanvas::IsHaveUICanvas()) return nullptr;
    GameObject* go = SceneHelper::FindTheChildByGo(Game::GameCanvas::UICanvas(), name, true);
    return go && go->activeInHierarchy() && !go->IsDestroyPending() ? go : nullptr;
}

GameObject* At(GameObject* root, std::string_view path) {
    engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

std::string TextOf(GameObject* go) {
    return Game::LabelText(go ? go->GetComponent<engine::Text>() : nullptr);
}

// The caption of a button (its first text label below it), or `fallback`.
std::string Caption(GameObject* button, const char* fallback) {
    const std::string caption =
        Game::LabelText(button ? button->GetComponentInChildren<engine::Text>(false) : nullptr);
    return caption.empty() ? fallback : caption;
}

std::string Percent(float value) {
    const float pct = std::clamp(value, 0.0f, 1.0f) * 100.0f;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%5.1f%%", static_cast<double>(pct));
    return buffer;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

}  // namespace

TerminalView::TerminalView(TerminalViewOptions options) : options_(options) {
    if (!options_.logs) return;
    // The mirror writes the log in the console's place, with the console's own choice
    // of what to show.
    consoleWasEnabled_ = engine::Log::ConsoleEnabled();
    consoleLevel_ = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleEnabled(false);
    logListener_ = engine::Log::AddListener([this](const engine::LogEntry& entry) { WriteLog(entry); });
}

TerminalView::~TerminalView() {
    if (auto view = watched_.lock()) view->onChanged.RemoveListener(watchListener_);
    if (!logListener_) return;
    engine::Log::RemoveListener(logListener_);
    engine::Log::SetConsoleEnabled(consoleWasEnabled_);
}

void TerminalView::WriteLog(const engine::LogEntry& entry) {
    if (!consoleWasEnabled_ || static_cast<int>(entry.level) < static_cast<int>(consoleLevel_)) return;
    if (options_.out && lineOpen_) {
        *options_.out << "\r\x1b[K" << std::flush;
        lineOpen_ = false;
        lastDrawn_.clear();  // drawn again below the log line
    }
    const char* level = entry.level == engine::LogLevel::Log ? "info" : engine::LogLevelName(entry.level);
    *options_.logs << "[" << level << "] " << entry.text << "\n";
    if (!entry.stackTrace.empty()) *options_.logs << entry.stackTrace << "\n";
    options_.logs->flush();
}

bool TerminalView::StdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

std::string TerminalView::Bar(float value, int width) {
    width = std::max(width, 1);
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    const int filled = static_cast<int>(std::floor(clamped * static_cast<float>(width) + 1e-4f));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + temporary.
    std::string bar = "[";
    bar.append(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '-');
    bar += "] ";
    bar += Percent(clamped);
    return bar;
}

void TerminalView::Watch(const std::shared_ptr<Game::UpdateView>& view) {
    if (auto old = watched_.lock()) old->onChanged.RemoveListener(watchListener_);
    watched_ = view;
    watchListener_ = view ? view->onChanged.AddListener([this] {
        if (!options_.out) return;
        MirrorSplash();
        options_.out->flush();
    })
                          : 0;
}

void TerminalView::Update() {
    if (!options_.out) return;
    if (auto* launcher = Game::GameLauncher::InstanceIfExists();
        launcher && launcher->updater && launcher->updater != watched_.lock())
        Watch(launcher->updater);
    MirrorSplash();
    MirrorPrompt();
    options_.out->flush();
}

void TerminalView::MirrorSplash() {
    GameObject* splash = Shown(Game::UpdateView::kName);
    if (!splash) return;
    const std::string status = TextOf(SceneHelper::FindTheChildByGo(splash, "TxtHint", true));
    const std::string progress = TextOf(SceneHelper::FindTheChildByGo(splash, "TxtProgress", true));
    GameObject* barObject = SceneHelper::FindTheChildByGo(splash, "SplashBar", true);
    const auto* slider = barObject ? barObject->GetComponent<engine::Slider>() : nullptr;
    const float bar = slider ? slider->normalizedValue() : 0.0f;

    std::ostream& out = *options_.out;
    if (options_.terminal) {
        std::string line = Bar(bar, options_.barWidth);
        if (!status.empty()) line += "  " + status;
        if (!progress.empty()) line += "  " + progress;
        if (line == lastDrawn_) return;
        lastDrawn_ = line;
        out << "\r\x1b[K" << line;
        lineOpen_ = true;
        return;
    }
    if (status == lastStatus_ && progress == lastProgress_) return;
    lastStatus_ = status;
    lastProgress_ = progress;
    if (status.empty() && progress.empty()) return;
    out << "launcher [" << Percent(bar) << "]";
    if (!status.empty()) out << " " << status;
    if (!status.empty() && !progress.empty()) out << " |";
    if (!progress.empty()) out << " " << progress;
    out << "\n";
}

void TerminalView::EndLine() {
    if (!lineOpen_) return;
    *options_.out << "\n";
    lineOpen_ = false;
    lastDrawn_.clear();
}

void TerminalView::Finish() {
    if (!options_.out) return;
    EndLine();
    options_.out->flush();
}

void TerminalView::MirrorPrompt() {
    GameObject* prompt = Game::HintView::OpenObject();
    if (!prompt) {
        promptId_ = 0;
        return;
    }
    const std::string text = TextOf(At(prompt, Game::HintView::kContentPath));
    GameObject* confirmObject = At(prompt, Game::HintView::kConfirmPath);
    GameObject* cancelObject = At(prompt, Game::HintView::kCancelPath);
    auto* confirm = confirmObject ? confirmObject->GetComponent<engine::Button>() : nullptr;
    auto* cancel = cancelObject && cancelObject->activeInHierarchy()
                       ? cancelObject->GetComponent<engine::Button>()
                       : nullptr;
    // The same prompt still open (not answered yet, or its input has ended): nothing new.
    if (prompt->instance_id() == promptId_ && text == promptText_ && (cancel != nullptr) == promptOffered_)
        return;
    promptId_ = prompt->instance_id();
    promptText_ = text;
    promptOffered_ = cancel != nullptr;

    std::ostream& out = *options_.out;
    EndLine();
    const std::string yes = Caption(confirmObject, "OK");
    const std::string no = Caption(cancelObject, "Cancel");
    out << "? " << text << "\n  [y] " << yes;
    if (cancel) out << "   [n] " << no;
    out << "\n";
    if (!confirm) {
        out << "  (the prompt has no confirm button)\n";
        return;
    }
    if (options_.yes) {
        out << "  --yes: " << yes << "\n";
        confirm->Press();
        return;
    }
    if (!options_.in) return;
    while (true) {
        out << "> " << std::flush;
        std::string line;
        if (!std::getline(*options_.in, line)) {
            out << "\n  (no answer: the input has ended; the prompt stays open)\n";
            return;
        }
        const std::string answer = Lower(Trimmed(line));
        if (answer.empty() || answer == "y" || answer == "yes") {
            confirm->Press();
            return;
        }
        if ((answer == "n" || answer == "no") && cancel) {
            cancel->Press();
            return;
        }
        out << (cancel ? "  answer y or n\n" : "  this prompt can only be confirmed: answer y\n");
    }
}

}  // namespace storey_app
