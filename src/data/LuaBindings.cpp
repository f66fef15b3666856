// The data classes scripts use (see LuaBindings.h and docs/lua-api.md).
#include "data/LuaBindings.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "data/FileHelper.h"
#include "data/GZipHelper.h"
#include "data/LuaTableText.h"
#include "data/TimeHelper.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

LuaTableTextRef::LuaTableTextRef() : node(LuaTableText::Create()) {}

namespace {

using Framework::Lua::LuaEnv;
using Framework::Lua::LuaValue;

std::optional<LuaTableTextRef> RefOf(std::shared_ptr<LuaTableText> node) {
    if (!node) return std::nullopt;
    return LuaTableTextRef(std::move(node));
}

// Result<T> as Lua's usual pair: the value and nil, or nil and the failure text.
using NodeOrError = std::tuple<std::optional<LuaTableTextRef>, std::optional<std::string>>;
using OkOrError = std::tuple<bool, std::optional<std::string>>;

NodeOrError ToLua(LuaTableText::ParseOutcome outcome) {
    if (!outcome) return {std::nullopt, outcome.error()};
    return {RefOf(std::move(outcome).value()), std::nullopt};
}

OkOrError ToLua(const base::Status& status) {
    if (status) return {true, std::nullopt};
    return {false, status.error()};
}

// A write to a file runs on a worker that reads the whole tree: while one runs
// on this node or on any node above it, scripts may read the tree but not change it.
void RefuseWhileWriting(const LuaTableTextRef& self) {
    if (self.node->IsBusy())
        throw std::runtime_error("the table is being written to a file; wait for the write before changing it");
}

// The counter setters raise their refusal like the other changing members.
void SetCounter(LuaTableTextRef& self, base::Status (LuaTableText::*set)(double), double value) {
    RefuseWhileWriting(self);
    if (auto status = ((*self.node).*set)(value); !status) throw std::runtime_error(status.error());
}

const char* WorkerStateName(LuaTableText::WorkerState state) {
    switch (state) {
        case LuaTableText::WorkerState::Running: return "running";
        case LuaTableText::WorkerState::Finished: return "finished";
        case LuaTableText::WorkerState::None: break;
    }
    return "none";
}

std::optional<ParseResult> Pending(std::shared_ptr<ParseResult> result) {
    if (!result) return std::nullopt;
    return *result;
}

constexpr const char* kNodeIdentity = R"lua(
local T = Common.Utils.LuaTableText
getmetatable(T()).__eq = T.Same
)lua";

void BindLuaTableText(LuaEnv& env) {
    env.Class<ParseResult>("Common.Utils.ParseResult")
        .Method("Total", &ParseResult::Total)
        .Method("Current", &ParseResult::Current)
        .Method("Progress", &ParseResult::Progress)
        .Method("IsDone", &ParseResult::IsDone)
        .Method("Succeeded", &ParseResult::Succeeded)
        .Method("Error", &ParseResult::Error)
        .Method("Obj", [](const ParseResult& self) { return RefOf(self.Obj()); })
        .Method("Wait", &ParseResult::Wait);

    env.Class<WriteResult>("Common.Utils.WriteResult")
        .Method("Total", &WriteResult::Total)
        .Method("Current", &WriteResult::Current)
        .Method("Progress", &WriteResult::Progress)
        .Method("IsDone", &WriteResult::IsDone)
        .Method("Succeeded", &WriteResult::Succeeded)
        .Method("Error", &WriteResult::Error)
        .Method("Wait", &WriteResult::Wait);

    using Ref = LuaTableTextRef;
    env.Class<Ref>("Common.Utils.LuaTableText")
        .Constructor<>()
        .Static("Create", [] { return Ref(); })
        .Static("Same",
                [](const LuaValue& a, const LuaValue& b) {
                    const Ref* x = a.AsObject<Ref>();
                    const Ref* y = b.AsObject<Ref>();
                    return x && y && x->node == y->node;
                })
        .Static("RemoveCommentsAndBlanks", &LuaTableText::RemoveCommentsAndBlanks)
        .Static("ParseFromFile",
                [](const std::string& path) { return ToLua(LuaTableText::ParseFromFile(path)); })
        .Static("ParseFromString",
                [](std::string_view text) { return ToLua(LuaTableText::ParseFromString(text)); })
        .Static("ParseFromFileEx",
                [](const std::string& path) { return ToLua(LuaTableText::ParseFromFileEx(path)); })
        .Static("ParseFromStringEx",
                [](std::string_view text) { return ToLua(LuaTableText::ParseFromStringEx(text)); })
        .Static("ParseFormFileAsync",
                [](const std::string& path) { return Pending(LuaTableText::ParseFormFileAsync(path)); })
        .Static("ParseFromStringAsync",
                [](std::string_view text) { return Pending(LuaTableText::ParseFromStringAsync(text)); })
        .Static("ParseFormFileExAsync",
                [](const std::string& path) { return Pending(LuaTableText::ParseFormFileExAsync(path)); })
        .Static("ParseFromStringExAsync",
                [](std::string_view text) { return Pending(LuaTableText::ParseFromStringExAsync(text)); })
        .Method("ParseLuaTable",
                [](Ref& self, std::string_view text) {
                    RefuseWhileWriting(self);
                    return ToLua(self.node->ParseLuaTable(text));
                })
        .Method("GetField", [](const Ref& self, std::string_view key) { return self.node->GetField(key); })
        .Method("SetField",
                [](Ref& self, const std::string& key, std::optional<std::string> value) {
                    RefuseWhileWriting(self);
                    return self.node->SetField(key, std::move(value));
                })
        .Method("GetTable",
                [](const Ref& self, std::string_view key) { return RefOf(self.node->GetTable(key)); })
        .Method("SetTable",
                [](Ref& self, const std::string& key, std::optional<Ref> child) {
                    RefuseWhileWriting(self);
                    return self.node->SetTable(key, child ? child->node : nullptr);
                })
        .Method("UpdateWriteCount",
                [](Ref& self, int offset) {
                    RefuseWhileWriting(self);
                    self.node->UpdateWriteCount(offset);
                })
        .Method("WriteToFile",
                [](Ref& self, const std::string& path) { return ToLua(self.node->WriteToFile(path)); })
        .Method("WriteToFileEx",
                [](Ref& self, const std::string& path, std::optional<std::string> tabName) {
                    return ToLua(self.node->WriteToFileEx(path, tabName.value_or("UnknowName")));
                })
        .Method("WriteToFileAsync",
                [](Ref& self, const std::string& path) { return *self.node->WriteToFileAsync(path); })
        .Method("WriteToFileExAsync",
                [](Ref& self, const std::string& path, std::optional<std::string> tabName) {
                    return *self.node->WriteToFileExAsync(path, tabName.value_or("UnknowName"));
                })
        // key -> child table / key -> value (a key holding none is absent); order: TableKeys / ValueKeys.
        .Method("Table",
                [](const Ref& self) {
                    std::map<std::string, Ref> out;
                    for (const std::string& key : self.node->TableKeys())
                        out.emplace(key, Ref(self.node->GetTable(key)));
                    return out;
                })
        .Method("Value",
                [](const Ref& self) {
                    std::map<std::string, std::string> out;
                    for (const std::string& key : self.node->ValueKeys())
                        if (auto v = self.node->GetField(key)) out.emplace(key, *v);
                    return out;
                })
        .Method("TableKeys", [](const Ref& self) { return self.node->TableKeys(); })
        .Method("ValueKeys", [](const Ref& self) { return self.node->ValueKeys(); })
        .Method("TotalParse", [](const Ref& self) { return self.node->TotalParse(); })
        .Method("CurrentPares", [](const Ref& self) { return self.node->CurrentPares(); })
        .Method("TotalWrite", [](const Ref& self) { return self.node->TotalWrite(); })
        .Method("CurrentWrite", [](const Ref& self) { return self.node->CurrentWrite(); })
        .Method("SetTotalParse", [](Ref& self, double v) { SetCounter(self, &LuaTableText::SetTotalParse, v); })
        .Method("SetCurrentPares", [](Ref& self, double v) { SetCounter(self, &LuaTableText::SetCurrentPares, v); })
        .Method("SetTotalWrite", [](Ref& self, double v) { SetCounter(self, &LuaTableText::SetTotalWrite, v); })
        .Method("SetCurrentWrite", [](Ref& self, double v) { SetCounter(self, &LuaTableText::SetCurrentWrite, v); })
        .Method("Updater", [](const Ref& self) { return RefOf(self.node->Updater()); })
        .Method("Thread", [](const Ref& self) { return std::string(WorkerStateName(self.node->Thread())); })
        .Method("IsBusy", [](const Ref& self) { return self.node->IsBusy(); })
        .Method("IsWorkerRunning", [](const Ref& self) { return self.node->IsWorkerRunning(); })
        .Method("WaitForWorker", [](Ref& self) { self.node->WaitForWorker(); });

    (void)env.DoString(kNodeIdentity, "=LuaTableText");
}

void BindFileHelper(LuaEnv& env) {
    using F = FileHelper;
    env.Class<F>("Common.Utils.FileHelper")
        .Static("FileExists", &F::FileExists)
        .Static("DirExists", &F::DirExists)
        .Static("GetFileNameFromUrl", &F::GetFileNameFromUrl)
        .Static("CheckFileDir", &F::CheckFileDir)
        .Static("SafeWriteAllBytes", &F::SafeWriteAllBytes)
        .Static("SafeWriteAllLines", &F::SafeWriteAllLines)
        .Static("SafeWriteAllText", &F::SafeWriteAllText)
        .Static("SafeDeleteFile", &F::SafeDeleteFile)
        .Static("SafeReadAllBytes", &F::SafeReadAllBytes)
        .Static("SafeReadAllLines", &F::SafeReadAllLines)
        .Static("SafeReadAllText", &F::SafeReadAllText)
        .Static("SafeReadAllBase64", &F::SafeReadAllBase64)
        .Static("SafeClearDir", &F::SafeClearDir)
        .Static("SafeDeleteDir", &F::SafeDeleteDir)
        .Static("SafeDeleteFiles",
                [](const std::string& folder, std::optional<std::string> reg) {
                    return F::SafeDeleteFiles(folder, reg.value_or("*.*"));
                })
        .Static("SafeRenameFile", &F::SafeRenameFile)
        .Static("SafeCopyFile", &F::SafeCopyFile)
        .Static("SafeCopyDir",
                [](const std::string& from, const std::string& to, std::optional<std::string> reg) {
                    return F::SafeCopyDir(from, to, reg.value_or("*.*"));
                })
        .Static("GetFilesCount", &F::GetFilesCount)
        .Static("MatchesPattern", &F::MatchesPattern);
}

void BindGZipHelper(LuaEnv& env) {
    env.Class<GZipHelper>("Common.Utils.GZipHelper")
        .Static("CompressString", &GZipHelper::CompressString)
        // the text and nil, or nil and the failure text
        .Static("DecompressString",
                [](std::string_view data, std::optional<uint64_t> maxSize)
                    -> std::tuple<std::optional<std::string>, std::optional<std::string>> {
                    auto text = GZipHelper::DecompressString(
                        data, maxSize.value_or(GZipHelper::kDefaultMaxInflatedSize));
                    if (!text) return {std::nullopt, text.error()};
                    return {std::move(text).value(), std::nullopt};
                });
}

void BindTimeHelper(LuaEnv& env) {
    env.Namespace("Common.Utils")
        .Enum<TimeType>("TimeType", {{"Millisecond", TimeType::Millisecond},
                                     {"Second", TimeType::Second},
                                     {"Minute", TimeType::Minute},
                                     {"Hour", TimeType::Hour},
                                     {"Day", TimeType::Day}});
    env.Class<DateTime>("Common.Utils.DateTime")
        .ReadOnlyField("year", &DateTime::year)
        .ReadOnlyField("month", &DateTime::month)
        .ReadOnlyField("day", &DateTime::day)
        .ReadOnlyField("hour", &DateTime::hour)
        .ReadOnlyField("minute", &DateTime::minute)
        .ReadOnlyField("second", &DateTime::second)
        .ReadOnlyField("millisecond", &DateTime::millisecond);
    using T = TimeHelper;
    env.Class<T>("Common.Utils.TimeHelper")
        .StaticProperty("dtOriginTime", [] { return T::dtOriginTime; })
        .Static("GetCurrentTimeStampMillisecond", &T::GetCurrentTimeStampMillisecond)
        .Static("GetCurrentTimeStampSecond", &T::GetCurrentTimeStampSecond)
        .Static("GetCurrentTimeStampMinute", &T::GetCurrentTimeStampMinute)
        .Static("GetCurrentTimeStampHour", &T::GetCurrentTimeStampHour)
        .Static("GetCurrentTimeStampDay", &T::GetCurrentTimeStampDay)
        .Static("GetCurrentTimeStamp",
                [](std::optional<TimeType> type) {
                    return T::GetCurrentTimeStamp(type.value_or(TimeType::Second));
                })
        .Static("GetTimeWithTimeSpan",
                [](double timeDif, std::optional<TimeType> type) {
                    return T::GetTimeWithTimeSpan(timeDif, type.value_or(TimeType::Second));
                })
        .Static("GetCurrentDateWithYMD", &T::GetCurrentDateWithYMD)
        .Static("GetCurrentDateWithYMDHMS", &T::GetCurrentDateWithYMDHMS)
        .Static("GetSysTimeZone", &T::GetSysTimeZone)
        .Static("GetSysGMTTimeZone", &T::GetSysGMTTimeZone)
        .Static("FuncCostTime", &T::FuncCostTime);
}

}  // namespace

void BindDataClasses(LuaEnv& env) {
    BindLuaTableText(env);
    BindFileHelper(env);
    BindGZipHelper(env);
    BindTimeHelper(env);
}

}  // namespace Common::Utils
