/*
 * Runs one input through the LocalizationManager as a loaded text asset and compares the resulting
 * table with one worked out here from the same text. A known one-entry table goes in first, so a
 * rejected input can be told from one that reads as an empty table. Engine and manager stay alive
 * between runs, and that first table also wipes what the previous run left. A mismatch ends the
 * process through Broken.
 */
#include "localisation/testing/TextTableFuzz.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "content/Assets.h"
#include "data/Serialization.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "localisation/LocalizationManager.h"

namespace localisation::Testing {

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "text table fuzz: %s\n", what.c_str());
    std::abort();
}

// The engine the manager keeps its class-wide values and stored settings in; the
// manager goes before it at exit.
struct FuzzEngine {
    std::unique_ptr<engine::Engine> engine;
    FuzzEngine() {
        engine::Log::SetConsoleEnabled(false);
        engine::EngineOptions options;
        options.loadSettingsFiles = false;  // temporary folders, removed with the engine
        engine = std::make_unique<engine::Engine>(options);
    }
    // The destructor body runs before the members are destroyed, so the engine still exists while
    // the manager goes.
    ~FuzzEngine() { LocalizationManager::DestroyInstance(); }
    FuzzEngine(const FuzzEngine&) = delete;
    FuzzEngine& operator=(const FuzzEngine&) = delete;
};

void StartEngine() {
    static FuzzEngine engine;
}

void Apply(LocalizationManager& texts, std::string_view text) {
    content::TextAsset asset("FuzzTable", std::string(text));
    int called = 0;
    texts.LoadLocalizedTextCompleted(&asset, [&] { ++called; });
    // Checked right after the call: the callback has to run inside LoadLocalizedTextCompleted,
    // while the asset on this stack frame is still alive.
    if (called != 1) Broken("the callback did not run exactly once");
}

}  // namespace

int TextTableFuzzOne(const uint8_t* data, size_t size) {
    StartEngine();
    LocalizationManager& texts = *LocalizationManager::Instance();
    Apply(texts, R"({"keys": ["FUZZ_PREVIOUS"], "values": ["previous"]})");

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Apply(texts, text);

    std::map<std::string, std::string> expected;
    if (auto record = Common::Template::Serialization<std::string, std::string>::FromJson(text)) {
        const size_t n = std::min(record->keys.size(), record->values.size());
        // Assignment through operator[] lets a later pair replace an earlier one: keys A, A with
        // values 1, 2 leave A = 2.
        for (size_t i = 0; i < n; ++i) expected[record->keys[i]] = record->values[i];
    } else {
        expected["FUZZ_PREVIOUS"] = "previous";
    }
    const LocalizationManager::TextTable& table = texts.dic();
    // The loop below looks up expected identifiers only, so a surplus entry in the table would
    // show up nowhere but in this count.
    if (table.size() != expected.size()) Broken("the table in place has another number of entries");
    for (const auto& [id, value] : expected) {
        const std::string* found = texts.FindText(id);
        if (!found || *found != value) Broken("entry " + id + " is not the one the text gives");
        if (texts.GetValue(std::string_view(id)) != value) Broken("GetValue(" + id + ") differs from the table");
    }
    return 0;
}

}  // namespace localisation::Testing
