// The data classes scripts use (see LuaBindings.h and docs/lua-api.md).
#include "data/LuaBindings.h"

#include <functional>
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
#include "scripting/ScriptPaths.h"

namespace Common::Utils {

// A default-made ref gets a fresh node of its own, so the bindings can use `node` without a null
// check, and two such refs are not the Same.
LuaTableTextRef::LuaTableTextRef() : node(LuaTableText::Create()) {}

namespace {

using Framework::Lua::LuaEnv;
using Framework::Lua::LuaValue;

// Turns a null node into nil, so that a script gets no ref without a node behind it. The ref
// shares ownership of the node and does not copy the tree.
std::optional<LuaTableTextRef> RefOf(std::shared_ptr<LuaTableText> node) {
    if (!node) return std::nullopt;
    return LuaTableTextRef(std::move(node));
}

// Result<T> as Lua's usual pair: the value and nil, or nil and the failure text.
using NodeOrError = std::tuple<std::optional<LuaTableTextRef>, std::optional<std::string>>;
using OkOrError = std::tuple<bool, std::optional<std::string>>;

// The error is tested first because value() is only meaningful on success. A parsed tree gives
// (ref, nil) and a failure gives (nil, text), so scripts can test the first value.
NodeOrError ToLua(LuaTableText::ParseOutcome outcome) {
    if (!outcome) return {std::nullopt, outcome.error()};
    return {RefOf(std::move(outcome).value()), std::nullopt};
}

// A status has no value to carry, so the first item is a plain true or false: (true, nil) or
// (false, text).
OkOrError ToLua(const base::Status& status) {
    if (status) return {true, std::nullopt};
    return {false, status.error()};
}

// A write to a file runs on a worker that reads the whole tree: while one runs
// on this node or on any node above it, scripts may read the tree but not change it.
void RefuseWhileWriting(const LuaTableTextRef& self) {
    // This has to run before the binding touches the node, so that a refused call leaves the tree
    // as it was. A new binding that changes the tree needs the same call at its start.
    if (self.node->IsBusy())
        throw std::runtime_error("the table is being written to a file; wait for the write before changing it");
}

// The counter setters raise their refusal like the other changing members.
void SetCounter(LuaTableTextRef& self, base::Status (LuaTableText::*set)(double), double value) {
    // Takes the setter as a member pointer so that the four counters share one path. There are two
    // ways to fail: the tree is being written, or the setter itself rejects the number and its
    // text is thrown. On success the script gets no return value.
    RefuseWhileWriting(self);
    if (auto status = ((*self.node).*set)(value); !status) throw std::runtime_error(status.error());
}

// Scripts see these words instead of the enum, so changing one breaks scripts that compare it.
// None leaves the switch and shares the final return, which also gives a value outside the listed
// cases a defined answer.
const char* WorkerStateName(LuaTableText::WorkerState state) {
    switch (state) {
        case LuaTableText::WorkerState::Running: return "running";
        case LuaTableText::WorkerState::Finished: return "finished";
        case LuaTableText::WorkerState::None: break;
    }
    return "none";
}

// A null pointer becomes nil. Otherwise the script receives a copy of the ParseResult and not the
// pointer, so the class has to stay copyable, and a copy has to keep following the same job for
// Progress and Wait to be of use.
std::optional<ParseResult> Pending(std::shared_ptr<ParseResult> result) {
    if (!result) return std::nullopt;
    return *result;
}

// ---- the path rule at the boundary (scripting/ScriptPaths.h) ----

using Framework::Lua::PathAccess;
using Framework::Lua::ScriptPath;
constexpr PathAccess kRead = PathAccess::Read;
constexpr PathAccess kWrite = PathAccess::Write;

// A node-or-error operation on a path, behind the rule: a refusal gives nil and the reason.
template <typename F>
NodeOrError ParseConfined(const char* operation, const std::string& path, F parse) {
    auto full = ScriptPath(operation, path, kRead);
    if (!full) return {std::nullopt, path + ": refused (" + full.error() + ")"};
    return ToLua(parse(*full));
}

std::optional<ParseResult> ParseAsyncConfined(const char* operation, const std::string& path,
                                              std::shared_ptr<ParseResult> (*parse)(const std::string&)) {
    auto full = ScriptPath(operation, path, kRead);
    if (!full) return std::nullopt;
    return Pending(parse(*full));
}

OkOrError WriteConfined(const char* operation, const std::string& path,
                        const std::function<base::Status(const std::string&)>& write) {
    auto full = ScriptPath(operation, path, kWrite);
    if (!full) return {false, path + ": refused (" + full.error() + ")"};
    return ToLua(write(*full));
}

// An asynchronous write that was refused: already done, failed, with the reason.
WriteResult RefusedWrite(const std::string& path, const std::string& why) {
    auto progress = std::make_shared<detail::AsyncProgress>(0.0);
    progress->Finish(0.0, base::Fail(path + ": refused (" + why + ")"));
    return WriteResult(progress);
}

WriteResult WriteAsyncConfined(const char* operation, const std::string& path,
                               const std::function<std::shared_ptr<WriteResult>(const std::string&)>& write) {
    auto full = ScriptPath(operation, path, kWrite);
    if (!full) return RefusedWrite(path, full.error());
    return *write(*full);
}

// A FileHelper operation whose first parameter is a path, behind the rule: `refused`
// when the path is refused.
template <typename R, typename... Rest>
std::function<R(const std::string&, Rest...)> OnePath(const char* operation, PathAccess access,
                                                       R (*op)(const std::string&, Rest...), R refused) {
    return [operation, access, op, refused](const std::string& path, Rest... rest) -> R {
        auto full = ScriptPath(operation, path, access);
        if (!full) return refused;
        return op(*full, rest...);
    };
}

// The same for the two-path operations (from is read, to is written).
bool TwoPaths(const char* operation, const std::string& from, const std::string& to,
              bool (*op)(const std::string&, const std::string&)) {
    auto source = ScriptPath(operation, from, kRead);
    if (!source) return false;
    auto target = ScriptPath(operation, to, kWrite);
    return target && op(*source, *target);
}

// Two GetTable("a") calls give two separate refs to one node, which Lua would by default compare
// as different objects. The chunk makes a throwaway T() just to reach the metatable and sets Same
// as its __eq, so == compares nodes. It looks the class up by its full name and so must run after
// the class is registered.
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
                [](const std::string& path) {
                    return ParseConfined("LuaTableText.ParseFromFile", path, &LuaTableText::ParseFromFile);
                })
        .Static("ParseFromString",
                [](std::string_view text) { return ToLua(LuaTableText::ParseFromString(text)); })
        .Static("ParseFromFileEx",
                [](const std::string& path) {
                    return ParseConfined("LuaTableText.ParseFromFileEx", path, &LuaTableText::ParseFromFileEx);
                })
        .Static("ParseFromStringEx",
                [](std::string_view text) { return ToLua(LuaTableText::ParseFromStringEx(text)); })
        .Static("ParseFormFileAsync",
                [](const std::string& path) {
                    return ParseAsyncConfined("LuaTableText.ParseFormFileAsync", path,
                                              &LuaTableText::ParseFormFileAsync);
                })
        .Static("ParseFromStringAsync",
                [](std::string_view text) { return Pending(LuaTableText::ParseFromStringAsync(text)); })
        .Static("ParseFormFileExAsync",
                [](const std::string& path) {
                    return ParseAsyncConfined("LuaTableText.ParseFormFileExAsync", path,
                                              &LuaTableText::ParseFormFileExAsync);
                })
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
                [](Ref& self, const std::string& path) {
                    return WriteConfined("LuaTableText.WriteToFile", path,
                                         [&](const std::string& full) { return self.node->WriteToFile(full); });
                })
        .Method("WriteToFileEx",
                [](Ref& self, const std::string& path, std::optional<std::string> tabName) {
                    return WriteConfined("LuaTableText.WriteToFileEx", path, [&](const std::string& full) {
                        return self.node->WriteToFileEx(full, tabName.value_or("UnknowName"));
                    });
                })
        .Method("WriteToFileAsync",
                [](Ref& self, const std::string& path) {
                    return WriteAsyncConfined("LuaTableText.WriteToFileAsync", path, [&](const std::string& full) {
                        return self.node->WriteToFileAsync(full);
                    });
                })
        .Method("WriteToFileExAsync",
                [](Ref& self, const std::string& path, std::optional<std::string> tabName) {
                    return WriteAsyncConfined("LuaTableText.WriteToFileExAsync", path, [&](const std::string& full) {
                        return self.node->WriteToFileExAsync(full, tabName.value_or("UnknowName"));
                    });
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

// Every operation that takes a path follows the path rule (ScriptPaths.h): a refused
// path gives the operation's failure value and one error line naming it.
void BindFileHelper(LuaEnv& env) {
    using F = FileHelper;
    using Lines = std::vector<std::string>;
    env.Class<F>("Common.Utils.FileHelper")
        .Static("FileExists", OnePath("FileHelper.FileExists", kRead, &F::FileExists, false))
        .Static("DirExists", OnePath("FileHelper.DirExists", kRead, &F::DirExists, false))
        .Static("GetFileNameFromUrl", &F::GetFileNameFromUrl)
        .Static("CheckFileDir", OnePath("FileHelper.CheckFileDir", kWrite, &F::CheckFileDir, false))
        .Static("SafeWriteAllBytes", OnePath("FileHelper.SafeWriteAllBytes", kWrite, &F::SafeWriteAllBytes, false))
        .Static("SafeWriteAllLines", OnePath("FileHelper.SafeWriteAllLines", kWrite, &F::SafeWriteAllLines, false))
        .Static("SafeWriteAllText", OnePath("FileHelper.SafeWriteAllText", kWrite, &F::SafeWriteAllText, false))
        .Static("SafeDeleteFile", OnePath("FileHelper.SafeDeleteFile", kWrite, &F::SafeDeleteFile, false))
        .Static("SafeReadAllBytes", OnePath("FileHelper.SafeReadAllBytes", kRead, &F::SafeReadAllBytes,
                                            std::optional<std::string>()))
        .Static("SafeReadAllLines",
                OnePath("FileHelper.SafeReadAllLines", kRead, &F::SafeReadAllLines, std::optional<Lines>()))
        .Static("SafeReadAllText", OnePath("FileHelper.SafeReadAllText", kRead, &F::SafeReadAllText,
                                           std::optional<std::string>()))
        .Static("SafeReadAllBase64", OnePath("FileHelper.SafeReadAllBase64", kRead, &F::SafeReadAllBase64,
                                             std::optional<std::string>()))
        .Static("SafeClearDir", OnePath("FileHelper.SafeClearDir", kWrite, &F::SafeClearDir, false))
        .Static("SafeDeleteDir", OnePath("FileHelper.SafeDeleteDir", kWrite, &F::SafeDeleteDir, false))
        .Static("SafeDeleteFiles",
                [](const std::string& folder, std::optional<std::string> reg) {
                    auto full = ScriptPath("FileHelper.SafeDeleteFiles", folder, kWrite);
                    return full && F::SafeDeleteFiles(*full, reg.value_or("*.*"));
                })
        .Static("SafeRenameFile",
                [](const std::string& from, const std::string& to) {
                    // Both ends change: the source goes away.
                    auto source = ScriptPath("FileHelper.SafeRenameFile", from, kWrite);
                    if (!source) return false;
                    auto target = ScriptPath("FileHelper.SafeRenameFile", to, kWrite);
                    return target && F::SafeRenameFile(*source, *target);
                })
        .Static("SafeCopyFile",
                [](const std::string& from, const std::string& to) {
                    return TwoPaths("FileHelper.SafeCopyFile", from, to, &F::SafeCopyFile);
                })
        .Static("SafeCopyDir",
                [](const std::string& from, const std::string& to, std::optional<std::string> reg) {
                    constexpr const char* kOp = "FileHelper.SafeCopyDir";
                    auto source = ScriptPath(kOp, from, kRead);
                    if (!source) return false;
                    auto target = ScriptPath(kOp, to, kWrite);
                    if (!target) return false;
                    // A link met on the way may lead anywhere: every file is checked too.
                    return F::SafeCopyDir(*source, *target, reg.value_or("*.*"),
                                          [](const std::string& file, const std::string& copy) {
                                              return ScriptPath(kOp, file, kRead) && ScriptPath(kOp, copy, kWrite);
                                          });
                })
        .Static("GetFilesCount", OnePath("FileHelper.GetFilesCount", kRead, &F::GetFilesCount, int64_t{0}))
        .Static("MatchesPattern", &F::MatchesPattern);
}

void BindGZipHelper(LuaEnv& env) {
    env.Class<GZipHelper>("Common.Utils.GZipHelper")
        .Static("CompressString", &GZipHelper::CompressString)
        // the text and nil, or nil and the failure text
        .Static("DecompressString",
                [](std::string_view data, std::optional<uint64_t> maxSize)
                    -> std::tuple<std::optional<std::string>, std::optional<std::string>> {
                    // Without a limit from the script the cap is 256 << 20, which is 268435456
                    // bytes.
                    auto text = GZipHelper::DecompressString(
                        data, maxSize.value_or(GZipHelper::kDefaultMaxInflatedSize));
                    // Text that inflates to nothing is still a success and arrives as "" and nil,
                    // so nil as the first value is a sure sign of failure.
                    if (!text) return {std::nullopt, text.error()};
                    return {std::move(text).value(), std::nullopt};
                });
}

void BindTimeHelper(LuaEnv& env) {
    // Registers the unit names first as an enum, so scripts can pass TimeType.Hour and the like to
    // the functions bound below.
    env.Namespace("Common.Utils")
        .Enum<TimeType>("TimeType", {{"Millisecond", TimeType::Millisecond},
                                     {"Second", TimeType::Second},
                                     {"Minute", TimeType::Minute},
                                     {"Hour", TimeType::Hour},
                                     {"Day", TimeType::Day}});
    // The fields are read-only for scripts, so a DateTime they receive cannot be altered in place.
    env.Class<DateTime>("Common.Utils.DateTime")
        .ReadOnlyField("year", &DateTime::year)
        .ReadOnlyField("month", &DateTime::month)
        .ReadOnlyField("day", &DateTime::day)
        .ReadOnlyField("hour", &DateTime::hour)
        .ReadOnlyField("minute", &DateTime::minute)
        .ReadOnlyField("second", &DateTime::second)
        .ReadOnlyField("millisecond", &DateTime::millisecond);
    using T = TimeHelper;
    // The origin time is offered through a getter that returns a copy, so scripts can read it
    // without holding on to the C++ static.
    env.Class<T>("Common.Utils.TimeHelper")
        .StaticProperty("dtOriginTime", [] { return T::dtOriginTime; })
        .Static("GetCurrentTimeStampMillisecond", &T::GetCurrentTimeStampMillisecond)
        .Static("GetCurrentTimeStampSecond", &T::GetCurrentTimeStampSecond)
        .Static("GetCurrentTimeStampMinute", &T::GetCurrentTimeStampMinute)
        .Static("GetCurrentTimeStampHour", &T::GetCurrentTimeStampHour)
        .Static("GetCurrentTimeStampDay", &T::GetCurrentTimeStampDay)
        .Static("GetCurrentTimeStamp",
                [](std::optional<TimeType> type) {
                    // With no unit given, both this and GetTimeWithTimeSpan use seconds. Change
                    // them together, or a stamp taken without a unit would be turned back into a
                    // time with the wrong scale.
                    return T::GetCurrentTimeStamp(type.value_or(TimeType::Second));
                })
        .Static("GetTimeWithTimeSpan",
                [](double timeDif, std::optional<TimeType> type) {
                    // A bare 90 is therefore passed on as 90 seconds.
                    return T::GetTimeWithTimeSpan(timeDif, type.value_or(TimeType::Second));
                })
        .Static("GetCurrentDateWithYMD", &T::GetCurrentDateWithYMD)
        .Static("GetCurrentDateWithYMDHMS", &T::GetCurrentDateWithYMDHMS)
        .Static("GetSysTimeZone", &T::GetSysTimeZone)
        .Static("GetSysGMTTimeZone", &T::GetSysGMTTimeZone)
        .Static("FuncCostTime", &T::FuncCostTime);
}

}  // namespace

// The single entry point of these bindings; a new data class needs its own Bind function and a
// call here to become visible to scripts. Each function registers its own names, and the table
// class also runs its equality chunk in the given environment, which must therefore be ready to
// execute Lua.
void BindDataClasses(LuaEnv& env) {
    BindLuaTableText(env);
    BindFileHelper(env);
    BindGZipHelper(env);
    BindTimeHelper(env);
}

}  // namespace Common::Utils
