// A phone chat of 10,000 statements, each answered at once from inside the subtitles
// handler (the presenter continues before the node has returned), against a plain loop
// that makes the same requests (a copy of each statement, a continuation) and calls the
// same handler, which answers the same way. Report: ns per node = time per iteration /
// 10,000; stack_bytes is how far apart the handler's stack frames were over the chain
// (a recursive continuation would grow it with every statement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/dialogue/DialogueTree.h"
#include "scene/dialogue/PhoneChatNodes.h"

namespace {

using engine::dialogue::DialogueTree;
using engine::dialogue::SubtitlesRequestInfo;

constexpr int kStatements = 10000;

struct StackSpread {
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    void Note() {
        int marker = 0;
        auto here = reinterpret_cast<uintptr_t>(&marker);
        low = std::min(low, here);
        high = std::max(high, here);
    }
    double bytes() const { return high >= low ? static_cast<double>(high - low) : 0; }
};

struct Fixture {
    Fixture() {
        engine::Log::SetConsoleEnabled(false);
        engine = std::make_unique<engine::Engine>();
        tree = std::make_unique<DialogueTree>();
        StatementNodeLocalization* previous = nullptr;
        for (int i = 0; i < kStatements; ++i) {
            auto* node = tree->AddNode<StatementNodeLocalization>();
            node->statement.text = "Line " + std::to_string(i) + " for [player]";
            node->statement.SetUid(i);
            node->statement.SetName("Mia");
            if (previous) (void)tree->Connect(previous, node);
            previous = node;
        }
        tree->blackboard()->SetVariableValue("player", engine::dialogue::VarValue("Ann"));
    }
    ~Fixture() {
        tree.reset();
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<DialogueTree> tree;
};

void BM_ChainAnsweredInsideTheHandler(benchmark::State& state) {
    Fixture f;
    StackSpread spread;
    uint64_t lines = 0;
    DialogueTree::OnSubtitlesRequest().Set([&](const SubtitlesRequestInfo& info) {
        spread.Note();
        lines += info.statement->text.size();
        info.CallContinue();
    });
    for (auto _ : state) {
        f.tree->StartDialogue();
        if (f.tree->isRunning() || f.tree->nodesEntered() != static_cast<uint64_t>(kStatements))
            state.SkipWithError("the chain did not run to its end");
    }
    benchmark::DoNotOptimize(lines);
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(kStatements),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["stack_bytes"] = spread.bytes();
}
BENCHMARK(BM_ChainAnsweredInsideTheHandler)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopSameCallbacks(benchmark::State& state) {
    Fixture f;
    std::vector<const PhoneChatStatement*> statements;
    for (const auto& node : f.tree->allNodes())
        statements.push_back(&static_cast<StatementNodeLocalization*>(node.get())->statement);
    StackSpread spread;
    uint64_t lines = 0;
    std::function<void(const SubtitlesRequestInfo&)> handler = [&](const SubtitlesRequestInfo& info) {
        spread.Note();
        lines += info.statement->text.size();
        info.CallContinue();
    };
    for (auto _ : state) {
        size_t at = 0;
        while (at < statements.size()) {
            SubtitlesRequestInfo info;
            info.statement = statements[at]->BlackboardReplace(f.tree->blackboard());
            size_t next = at;
            info.Continue = [&next, at] { next = at + 1; };
            handler(info);
            at = next;
        }
    }
    benchmark::DoNotOptimize(lines);
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(kStatements),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["stack_bytes"] = spread.bytes();
}
BENCHMARK(BM_PlainLoopSameCallbacks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
