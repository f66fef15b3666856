/*
 * Mirrors the splash and the prompts of the starting game as text, and can write the log in the
 * console's place. Each Update draws the splash state first and then handles an open prompt; a
 * change in the watched view redraws the splash in between. On a terminal one status line is
 * rewritten in place, and lineOpen_ tells the other writers that it must be cleared or ended
 * before they print. Elsewhere whole lines are added, and only when they differ from the last.
 * Once outcome_ is set, prompts are no longer printed or answered.
 */
#include "TerminalView.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "boot/HintView.h"
#include "boot/Labels.h"
#include "boot/UpdateView.h"
#include "boot/launcher/GameLauncher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "lua/LuaManager.h"
#include "scene/SceneHelper.h"
#include "ui/GameCanvas.h"

namespace storey_app {

namespace {

using Common::Utils::SceneHelper;
using engine::GameObject;

constexpr const char* kStartingTheGame = "Starting the game";

// A live, shown object named `name` below the UI canvas (null when none).
GameObject* Shown(const char* name) {
    if (!Game::GameCanvas::IsHaveUICanvas()) return nullptr;
    GameObject* go = SceneHelper::FindTheChildByGo(Game::GameCanvas::UICanvas(), name, true);
    // An object waiting to be destroyed can still be found by name, so it is ruled out here.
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

// The whole percentage of a value 0..1, rounded down: 100 only when complete.
int WholePercent(double value) {
    // A value that is not finite counts as 0, since clamp would let a NaN through to the cast.
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    // The small addition makes up for products just below a whole number: 0.29 * 100 gives
    // 28.999... in a double and would show as 28.
    return static_cast<int>(std::floor(clamped * 100.0 + 1e-6));
}

// Padded to three digits, so the text after it does not shift as the value grows: 7 gives "  7%".
std::string Percent(double value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%3d%%", WholePercent(value));
    return buffer;
}

std::string Seconds(TerminalView::Clock::duration elapsed) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return buffer;
}

// Once this is true, MirrorSplash clears its line and draws nothing more, even if the splash is
// still shown.
bool GameStarted() {
    const LuaManager* host = LuaManager::InstanceIfExists();
    return host && host->InitCompleted();
}

}  // namespace

TerminalView::TerminalView(TerminalViewOptions options) : options_(std::move(options)) {
    if (!options_.logs) return;
    // The mirror writes the log in the console's place, with the console's own choice
    // of what to show.
    consoleWasEnabled_ = engine::Log::ConsoleEnabled();
    consoleLevel_ = engine::Log::ConsoleLevel();
    // Switched off only after both settings are read: WriteLog filters by them, and the destructor
    // puts the first one back.
    engine::Log::SetConsoleEnabled(false);
    logListener_ = engine::Log::AddListener([this](const engine::LogEntry& entry) { WriteLog(entry); });
}

// Both listeners capture this, so they are removed before the object goes. The view is held
// weakly: one that is already gone needs no removal.
TerminalView::~TerminalView() {
    if (auto view = watched_.lock()) view->onChanged.RemoveListener(watchListener_);
    if (!logListener_) return;
    engine::Log::RemoveListener(logListener_);
    engine::Log::SetConsoleEnabled(consoleWasEnabled_);
}

void TerminalView::WriteLog(const engine::LogEntry& entry) {
    if (!consoleWasEnabled_ || !engine::Log::PassesConsoleLevel(entry, consoleLevel_)) return;
    // The status line has no line end, so a log line would run on from it. It is erased and
    // flushed first, because the log may go through another stream to the same terminal.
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

// With a width of 10, 0.5 gives "[#####-----]  50%". Marks are rounded down like the percentage,
// so 0.99 fills 9 of 10. The lower limit on the width keeps both counts from going negative.
std::string TerminalView::Bar(float value, int width) {
    width = std::max(width, 1);
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    const int filled = static_cast<int>(std::floor(clamped * static_cast<float>(width) + 1e-4f));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + temporary.
    std::string bar = "[";
    bar.append(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '-');
    bar += "] ";
    bar += Percent(value);
    return bar;
}

std::string TerminalView::Size(double bytes) {
    if (!std::isfinite(bytes) || bytes < 0) bytes = 0;
    char buffer[32];
    if (bytes < 1024) {
        std::snprintf(buffer, sizeof buffer, "%.0f B", bytes);
        return buffer;
    }
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = bytes / 1024;
    size_t unit = 0;
    // 1023.96 KB would print as "1024.0 KB": such a value is shown in the next unit.
    while (unit + 1 < std::size(units) && value >= 1023.95) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

// Moves the listener from the old view to the new one, so that a replaced view no longer triggers
// drawing. A null view just ends the watching. The listener mirrors the splash alone; prompts wait
// for the next Update.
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
    // The launcher's updater can appear late or be replaced, so it is compared on each call and
    // watched once per object.
    if (auto* launcher = Game::GameLauncher::InstanceIfExists();
        launcher && launcher->updater && launcher->updater != watched_.lock())
        Watch(launcher->updater);
    MirrorSplash();
    MirrorPrompt();
    // The status line has no line end, so without a flush it could stay in the stream's buffer.
    options_.out->flush();
}

// Draws a running download and sums up a finished one. It sets downloading in the frame where the
// download ends as well, which makes MirrorSplash leave out its own line that time.
void TerminalView::MirrorDownload(std::string& line, bool& downloading) {
    const Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    if (!launcher) return;
    const Game::GameLauncher::DownloadProgress& progress = launcher->downloadProgress();
    // A changed started value marks a new download, so the clock and the last percentage start
    // afresh.
    if (progress.started != downloadsSeen_) {
        downloadsSeen_ = progress.started;
        downloadShown_ = true;
        downloadStart_ = Clock::now();
        // No percentage equals -1, so the first line is printed even at 0%.
        lastDownloadPercent_ = -1;
    }
    if (!downloadShown_) return;
    if (progress.running) {
        downloading = true;
        // While the total is still 0 the fraction is 0, which avoids a division by zero.
        const double fraction = progress.total > 0 ? progress.done / progress.total : 0.0;
        line = "Downloading " + Size(progress.done) + " of " + Size(progress.total);
        // A pipe gets a line per whole percent, not one per frame.
        if (!options_.terminal && WholePercent(fraction) == lastDownloadPercent_) return;
        lastDownloadPercent_ = WholePercent(fraction);
        Draw(Bar(static_cast<float>(fraction), options_.barWidth) + "  " + line,
             "launcher [" + Percent(fraction) + "] " + line);
        return;
    }
    // The download has ended: a summary when it went well (the failure prompt says the rest).
    downloadShown_ = false;
    downloading = true;  // the splash's download read-out of this frame is not shown
    // After a failure retries_ keeps its value, so the next retry takes the next wait. Only a
    // download that went well gives all the retries back.
    if (!launcher->LastFailure().empty()) return;
    retries_ = 0;
    ClearLine();
    *options_.out << "Downloaded " << Size(progress.total) << " in " << Seconds(Clock::now() - downloadStart_)
                  << "\n";
}

void TerminalView::MirrorSplash() {
    // A prompt waiting for an answer keeps its lines: nothing is drawn over them.
    if (Game::HintView::OpenObject()) return;
    GameObject* splash = Shown(Game::UpdateView::kName);
    if (!splash || GameStarted()) {
        ClearLine();
        return;
    }
    const std::string status = TextOf(SceneHelper::FindTheChildByGo(splash, "TxtHint", true));
    std::string progress = TextOf(SceneHelper::FindTheChildByGo(splash, "TxtProgress", true));
    GameObject* barObject = SceneHelper::FindTheChildByGo(splash, "SplashBar", true);
    const auto* slider = barObject ? barObject->GetComponent<engine::Slider>() : nullptr;
    const float bar = slider ? slider->normalizedValue() : 0.0f;

    std::string downloadLine;
    bool downloading = false;
    MirrorDownload(downloadLine, downloading);
    // The splash's own read-out of the download (megabytes and a second percentage) is
    // left out, during the download and after it.
    if (downloading) staleProgress_ = progress;
    // Only the very text last seen during the download is hidden; as soon as the splash writes
    // something else, it shows again.
    if (!staleProgress_.empty() && progress == staleProgress_) progress.clear();
    if (downloading) return;

    std::string label = status;
    if (!progress.empty()) label += (label.empty() ? "" : "  ") + progress;
    const Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    if (label.empty() && launcher && launcher->EnterGameCount() > 0) label = kStartingTheGame;
    if (label.empty()) {
        ClearLine();
        return;
    }
    // With the status "Loading", the progress "3/9" and a bar at 0.4 this gives "launcher [ 40%]
    // Loading | 3/9".
    std::string pipe = "launcher [" + Percent(bar) + "]";
    if (!status.empty()) pipe += " " + status;
    if (!status.empty() && !progress.empty()) pipe += " |";
    if (!progress.empty()) pipe += " " + progress;
    // Reached without both texts only when the label is the starting message.
    if (status.empty() && progress.empty()) pipe += " " + label;
    // A pipe gets a line when a text changes, not when the bar alone moves.
    if (!options_.terminal && status == lastStatus_ && progress == lastProgress_ && !lastPipeLine_.empty()) return;
    lastStatus_ = status;
    lastProgress_ = progress;
    Draw(Bar(bar, options_.barWidth) + "  " + label, pipe);
}

// Takes the same state in two forms and writes the one that fits the output. On a terminal the
// line is erased before it is rewritten, so a shorter text leaves no tail of the longer one. Text
// equal to the last is skipped in both cases.
void TerminalView::Draw(const std::string& tty, const std::string& pipe) {
    std::ostream& out = *options_.out;
    if (options_.terminal) {
        if (tty == lastDrawn_) return;
        lastDrawn_ = tty;
        out << "\r\x1b[K" << tty;
        lineOpen_ = true;
        return;
    }
    if (pipe == lastPipeLine_) return;
    lastPipeLine_ = pipe;
    out << pipe << "\n";
}

void TerminalView::ClearLine() {
    if (!options_.out || !lineOpen_) return;
    *options_.out << "\r\x1b[K";
    lineOpen_ = false;
    // Forgotten, so that the same text is drawn again after the line was erased.
    lastDrawn_.clear();
}

// Unlike ClearLine, this leaves the last status readable and moves on to the next row.
void TerminalView::EndLine() {
    if (!lineOpen_) return;
    *options_.out << "\n";
    lineOpen_ = false;
    lastDrawn_.clear();
}

// Leaves the cursor at the start of a fresh row, whether a status line or an unanswered "> " was
// open, so later output does not join it.
void TerminalView::Finish() {
    if (!options_.out) return;
    EndLine();
    if (answerLineOpen_) *options_.out << "\n";  // "> " still waits for an answer
    answerLineOpen_ = false;
    options_.out->flush();
}

// Runs every frame but prints a prompt once. The object's id, the text and whether a cancel button
// is offered identify it; when one of them changes, it is printed and handled as new.
void TerminalView::MirrorPrompt() {
    GameObject* prompt = Game::HintView::OpenObject();
    if (!prompt) {
        // With the id reset, a prompt with the same text that opens later counts as new, and an
        // answer still waiting for its time is dropped.
        promptId_ = 0;
        answerAt_.reset();
        return;
    }
    if (outcome_ != PromptOutcome::None) return;
    const std::string text = TextOf(At(prompt, Game::HintView::kContentPath));
    GameObject* confirmObject = At(prompt, Game::HintView::kConfirmPath);
    GameObject* cancelObject = At(prompt, Game::HintView::kCancelPath);
    auto* confirm = confirmObject ? confirmObject->GetComponent<engine::Button>() : nullptr;
    // A hidden cancel button counts as none: "n" is then not offered, and AnswerFromKeys turns it
    // into an outcome instead of a press.
    auto* cancel = cancelObject && cancelObject->activeInHierarchy()
                       ? cancelObject->GetComponent<engine::Button>()
                       : nullptr;
    std::ostream& out = *options_.out;
    const bool same =
        prompt->instance_id() == promptId_ && text == promptText_ && (cancel != nullptr) == promptOffered_;
    if (!same) {
        promptId_ = prompt->instance_id();
        promptText_ = text;
        promptOffered_ = cancel != nullptr;
        // A wait set for the earlier prompt must not confirm this one.
        answerAt_.reset();
        ClearLine();
        const std::string yes = Caption(confirmObject, "OK");
        const std::string no = Caption(cancelObject, "Cancel");
        out << "? " << text << "\n  [y] " << yes;
        if (cancel) out << "   [n] " << no;
        out << "\n";
        // The prompt is already recorded as seen, so this message appears once; later frames stop
        // at the check below.
        if (!confirm) {
            out << "  (the prompt has no confirm button)\n";
            return;
        }
        if (options_.yes) {
            // Prompts not recognised as retries are confirmed at once, which includes every prompt
            // when no isRetryPrompt is set.
            if (!options_.isRetryPrompt || !options_.isRetryPrompt(text)) {
                out << "  --yes: " << yes << "\n";
                confirm->Press();
                return;
            }
            if (retries_ >= options_.retryWaits.size()) {
                out << "  --yes: not trying again after " << retries_ << " retries\n";
                outcome_ = PromptOutcome::RetriesExhausted;
                return;
            }
            // The old count picks the wait and the raised one is printed: with three waits, the
            // first retry uses retryWaits[0] and says "retry 1 of 3".
            const auto wait = options_.retryWaits[retries_++];
            out << "  --yes: " << yes << " in " << Seconds(wait) << " (retry " << retries_ << " of "
                << options_.retryWaits.size() << ")\n";
            // A point in time instead of a sleep keeps the frame loop running; later calls compare
            // the clock with it.
            answerAt_ = Clock::now() + wait;
        } else if (options_.in) {
            // Done as the prompt appears, and not on later frames, where it would drop real
            // answers.
            options_.in->DiscardTypeAhead();
            out << "> " << std::flush;
            answerLineOpen_ = true;
        }
    }
    if (!confirm) return;
    if (answerAt_) {
        if (Clock::now() < *answerAt_) return;
        // Reset before the press, so that one wait gives one press.
        answerAt_.reset();
        confirm->Press();
        return;
    }
    // With --yes the keys are never read: the prompt was pressed when printed or after its wait.
    if (!options_.yes) AnswerFromKeys(confirm, cancel);
}

// Takes keys until one settles the prompt or none is ready. Confirm and Decline return at once, so
// further lines of a scripted input stay buffered for the next prompt.
void TerminalView::AnswerFromKeys(engine::Button* confirm, engine::Button* cancel) {
    if (!options_.in) return;
    std::ostream& out = *options_.out;
    while (std::optional<Key> key = options_.in->Next()) {
        answerLineOpen_ = false;
        switch (*key) {
            case Key::Confirm:
                // The answer is written out here because raw mode does not echo the key.
                out << "y\n";
                confirm->Press();
                return;
            case Key::Decline:
                out << "n\n";
                if (cancel) {
                    cancel->Press();
                } else {
                    // There is no button to press, so the refusal is recorded in outcome_.
                    outcome_ = PromptOutcome::Declined;
                }
                return;
            case Key::EndOfInput:
                out << "\n  (no answer: the input has ended)\n";
                // An ended input reports its end on every call; the outcome makes MirrorPrompt
                // return early, so this message is not repeated each frame.
                outcome_ = PromptOutcome::InputEnded;
                return;
            case Key::Other:
                out << (cancel ? "\n  answer y or n\n> " : "\n  answer y, or n to stop\n> ");
                answerLineOpen_ = true;
                break;
        }
    }
}

}  // namespace storey_app
