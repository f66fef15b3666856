#include "net/NetLua.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scripting/LuaBridge.h"
#include "net/BundleDownloadHandler.h"
#include "net/HTTPManager.h"

namespace {

using Framework::Lua::LuaEnv;
using Framework::Lua::LuaFunction;
using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;
using Table = HTTPManager::Table;

// ---- the HEADERS proxy ------------------------------------------------------------
//
// Scripts see HTTPManager.HEADERS as a table whose reads, writes and pairs()
// go to the one native header table, in its order. Assigning nil removes an
// entry. The functions below are plain C functions: they raise Lua errors only
// before any C++ object is alive.

int HeaderIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    const std::string* value = HTTPManager::HEADERS().Find(std::string_view(key, len));
    if (value)
        lua_pushlstring(L, value->data(), value->size());
    else
        lua_pushnil(L);
    return 1;
}

int HeaderNewIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return luaL_error(L, "HTTPManager.HEADERS: header names are strings");
    const int valueType = lua_type(L, 3);
    if (valueType != LUA_TNIL && valueType != LUA_TSTRING && valueType != LUA_TNUMBER)
        return luaL_error(L, "HTTPManager.HEADERS: header values are strings");
    size_t keyLen = 0;
    const char* key = lua_tolstring(L, 2, &keyLen);
    if (valueType == LUA_TNIL) {
        HTTPManager::HEADERS().Remove(std::string_view(key, keyLen));
        return 0;
    }
    size_t valueLen = 0;
    const char* value = lua_tolstring(L, 3, &valueLen);
    HTTPManager::HEADERS().Set(std::string(key, keyLen), std::string(value, valueLen));
    return 0;
}

int HeaderNext(lua_State* L) {
    const lua_Integer at = lua_tointeger(L, lua_upvalueindex(1));
    const Table& headers = HTTPManager::HEADERS();
    if (at < 0 || static_cast<size_t>(at) >= headers.size()) return 0;
    const auto& [key, value] = *(headers.begin() + at);
    lua_pushinteger(L, at + 1);
    lua_replace(L, lua_upvalueindex(1));
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, value.data(), value.size());
    return 2;
}

int HeaderPairs(lua_State* L) {
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &HeaderNext, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// Makes the proxy table and returns it (left on no stack).
LuaTable MakeHeadersProxy(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &HeaderIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &HeaderNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &HeaderPairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushstring(L, "HTTPManager.HEADERS");
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    LuaTable proxy(L, -1);
    lua_pop(L, 1);
    return proxy;
}

struct BinderState {
    LuaTable headers;  // the HEADERS proxy of this environment
};

// ---- conversions ------------------------------------------------------------------

// A script value as parameter or header text: strings as they are, integers in
// decimal, other numbers as Lua prints them, booleans as true/false.
std::string ValueText(const LuaValue& value, const std::string& what) {
    switch (value.type()) {
        case LuaValue::Type::String:
            return value.AsString();
        case LuaValue::Type::Integer:
            return std::to_string(value.AsInteger());
        case LuaValue::Type::Number: {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%.14g", value.AsNumber());
            std::string text(buffer);
            if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // Lua writes 2.0 as "2.0"
            return text;
        }
        case LuaValue::Type::Boolean:
            return value.AsBool() ? "true" : "false";
        case LuaValue::Type::Nil:
            return {};
        default:
            throw std::runtime_error(what + ": values must be strings, numbers or booleans, not " +
                                     value.TypeName());
    }
}

// nil -> none; the HEADERS proxy -> the native table; a table -> its entries,
// ordered by name (a script table has no order of its own).
std::optional<Table> ToTable(const BinderState& state, const LuaValue& value, const std::string& what) {
    if (value.IsNil()) return std::nullopt;
    if (!value.IsTable()) throw std::runtime_error(what + " must be a table or nil, not " + value.TypeName());
    LuaTable table = value.AsTable();
    if (table == state.headers) return HTTPManager::HEADERS();
    std::vector<std::pair<LuaValue, LuaValue>> raw;
    table.ForEach([&raw](const LuaValue& k, const LuaValue& v) { raw.emplace_back(k, v); });
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(raw.size());
    for (const auto& [k, v] : raw) {
        if (!k.IsString() && !k.IsNumber()) throw std::runtime_error(what + ": names must be strings");
        entries.emplace_back(ValueText(k, what), ValueText(v, what));
    }
    std::sort(entries.begin(), entries.end());
    Table out;
    for (auto& [k, v] : entries) out.Set(std::move(k), std::move(v));
    return out;
}

std::string FieldText(const LuaTable& table, const char* name) {
    auto value = table.RawGet<LuaValue>(std::string(name));
    return value ? ValueText(*value, std::string("form section field \"") + name + "\"") : std::string();
}

// A list of sections: {name=, value= | data=, fileName=, contentType=}; a
// section with a file name is a file section.
std::vector<engine::MultipartFormSection> ToSections(const LuaValue& value) {
    std::vector<engine::MultipartFormSection> sections;
    if (value.IsNil()) return sections;
    if (!value.IsTable()) throw std::runtime_error("the form must be a list of sections");
    LuaTable list = value.AsTable();
    const size_t count = list.Length();
    for (size_t i = 1; i <= count; ++i) {
        auto item = list.RawGet<LuaValue>(static_cast<int64_t>(i));
        if (!item || !item->IsTable())
            throw std::runtime_error("form section " + std::to_string(i) + " is not a table");
        LuaTable section = item->AsTable();
        std::string name = FieldText(section, "name");
        std::string data = FieldText(section, "data");
        if (data.empty()) data = FieldText(section, "value");
        std::string fileName = FieldText(section, "fileName");
        std::string contentType = FieldText(section, "contentType");
        sections.push_back(
            fileName.empty()
                ? engine::MultipartFormSection::Data(std::move(name), std::move(data), std::move(contentType))
                : engine::MultipartFormSection::File(std::move(name), std::move(data), std::move(fileName),
                                                     std::move(contentType)));
    }
    return sections;
}

using LuaResult = std::function<void(LuaWebRequest)>;
using LuaSucceed = std::function<void(LuaAssetBundle)>;

HTTPResult ToResult(LuaResult cb) {
    if (!cb) return {};
    return [cb = std::move(cb)](std::shared_ptr<engine::WebRequest> request) {
        cb(LuaWebRequest{std::move(request)});
    };
}

// ---- registering an operation as a method and as a class function -------------------

template <typename F, typename Sig = decltype(&F::operator())>
struct ClassFunction;
template <typename F, typename R, typename C, typename... A>
struct ClassFunction<F, R (C::*)(HTTPManager&, A...) const> {
    static auto Make(F f) {
        return [f = std::move(f)](A... args) -> R {
            return f(*HTTPManager::Instance(), std::forward<A>(args)...);
        };
    }
};

// HTTPManager.Instance:Name(...) and HTTPManager.Name(...).
template <typename F>
void Operation(Framework::Lua::ClassBuilder<HTTPManager>& cls, std::string_view name, F f) {
    cls.Method(name, f);
    cls.Static(name, ClassFunction<F>::Make(f));
}

std::map<std::string, std::string> ResponseHeaders(const engine::WebRequest& request) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : request.responseHeaders()) {
        auto [it, added] = out.emplace(name, value);
        if (!added) it->second += ", " + value;
    }
    return out;
}

}  // namespace

void Framework::Lua::BindNet(LuaEnv& env) {
    if (env.IsDisposed()) return;
    auto state = std::make_shared<BinderState>();
    state->headers = MakeHeadersProxy(env.state());

    // ---- HTTPManager.Request ----
    env.Class<LuaWebRequest>("HTTPManager.Request")
        .Property("url", [](const LuaWebRequest& r) { return r.request->url(); })
        .Property("method", [](const LuaWebRequest& r) { return r.request->method(); })
        .Property("isSent", [](const LuaWebRequest& r) { return r.request->isSent(); })
        .Property("isDone", [](const LuaWebRequest& r) { return r.request->isDone(); })
        .Property("isNetworkError", [](const LuaWebRequest& r) { return r.request->isNetworkError(); })
        .Property("isHttpError", [](const LuaWebRequest& r) { return r.request->isHttpError(); })
        .Property("responseCode",
                  [](const LuaWebRequest& r) { return static_cast<int64_t>(r.request->responseCode()); })
        .Property(
            "result",
            [](const LuaWebRequest& r) { return std::string(engine::WebResultName(r.request->result())); })
        .Property("error", [](const LuaWebRequest& r) { return r.request->error(); })
        .Property("text", [](const LuaWebRequest& r) { return r.request->text(); })
        .Property("data", [](const LuaWebRequest& r) { return std::string(r.request->data()); })
        .Property(
            "timeout", [](const LuaWebRequest& r) { return r.request->timeout(); },
            [](LuaWebRequest& r, int seconds) { r.request->SetTimeout(std::max(seconds, 0)); })
        .Property("downloadedBytes", [](const LuaWebRequest& r) { return r.request->downloadedBytes(); })
        .Property("uploadedBytes", [](const LuaWebRequest& r) { return r.request->uploadedBytes(); })
        .Property("downloadProgress", [](const LuaWebRequest& r) { return r.request->downloadProgress(); })
        .Property("uploadProgress", [](const LuaWebRequest& r) { return r.request->uploadProgress(); })
        .Method("GetResponseHeader",
                [](LuaWebRequest& r, std::string name) { return r.request->GetResponseHeader(name); })
        .Method("GetResponseHeaders", [](LuaWebRequest& r) { return ResponseHeaders(*r.request); })
        .Method("SetRequestHeader",
                [](LuaWebRequest& r, std::string name, std::string value) {
                    if (auto status = r.request->SetRequestHeader(name, value); !status)
                        throw std::runtime_error(status.error());
                })
        .Method("Send",
                [](LuaWebRequest& r) { return r.request->Send(HTTPManager::Instance()->client()).ok(); })
        .Method("Abort", [](LuaWebRequest& r) { r.request->Abort(); })
        .Method("GetAssetBundle", [](LuaWebRequest& r) {
            auto* handler = r.request->downloadHandlerAs<Common::Utils::BundleDownloadHandler>();
            if (!handler) throw std::runtime_error("the request is not a bundle request");
            auto bundle = handler->assetBundle();
            if (!bundle) throw std::runtime_error(bundle.error());
            return LuaAssetBundle{*bundle};
        });

    // ---- HTTPManager.AssetBundle ----
    env.Class<LuaAssetBundle>("HTTPManager.AssetBundle")
        .Property("name", [](const LuaAssetBundle& b) { return b.bundle->name(); })
        .Property("loaded", [](const LuaAssetBundle& b) { return b.bundle->loaded(); })
        .Method("Contains", [](LuaAssetBundle& b, std::string name) { return b.bundle->Contains(name); })
        .Method("GetAllAssetNames", [](LuaAssetBundle& b) { return b.bundle->GetAllAssetNames(); })
        .Method("ReadEntry",
                [](LuaAssetBundle& b, std::string name) {
                    auto bytes = b.bundle->ReadEntry(name);
                    if (!bytes) throw std::runtime_error(bytes.error());
                    return std::move(bytes).value();
                })
        .Method("Unload", [](LuaAssetBundle& b, bool unloadAllLoadedObjects) {
            b.bundle->Unload(unloadAllLoadedObjects);
        });

    // ---- HTTPManager ----
    auto cls = env.Class<HTTPManager>("HTTPManager");
    cls.StaticProperty("Instance", []() -> HTTPManager& { return *HTTPManager::Instance(); });
    cls.StaticProperty(
        "HEADERS", [state]() { return state->headers; },
        [state](LuaValue value) {
            auto table = ToTable(*state, value, "HTTPManager.HEADERS");
            if (!table) throw std::runtime_error("HTTPManager.HEADERS must be a table");
            HTTPManager::HEADERS() = std::move(*table);
        });

    Operation(cls, "EncodeParams", [state](HTTPManager& self, LuaValue params) {
        auto table = ToTable(*state, params, "EncodeParams parameters");
        auto block = self.EncodeParams(table ? *table : Table{});
        if (!block) throw std::runtime_error(block.error());
        return std::move(block).value();
    });
    Operation(cls, "SendPost", [state](HTTPManager& self, std::string url, LuaValue headers, LuaValue form) {
        return LuaWebRequest{self.SendPost(url, ToTable(*state, headers, "SendPost headers"),
                                           ToTable(*state, form, "SendPost form"))};
    });
    Operation(cls, "SendGet", [state](HTTPManager& self, std::string url, LuaValue headers, LuaValue form) {
        return LuaWebRequest{self.SendGet(url, ToTable(*state, headers, "SendGet headers"),
                                          ToTable(*state, form, "SendGet form"))};
    });
    Operation(cls, "SendHttpRequest",
              [state](HTTPManager& self, std::string url, std::string method, LuaValue form, LuaValue header,
                      LuaResult cb, int timeout) {
                  self.SendHttpRequest(
                      std::move(url), std::move(method), ToTable(*state, form, "SendHttpRequest form"),
                      ToTable(*state, header, "SendHttpRequest headers"), ToResult(std::move(cb)), timeout);
              });
    Operation(cls, "SendHttpRequest",
              [state](HTTPManager& self, std::string url, std::string method, LuaValue form, LuaValue header,
                      LuaResult cb) {
                  self.SendHttpRequest(
                      std::move(url), std::move(method), ToTable(*state, form, "SendHttpRequest form"),
                      ToTable(*state, header, "SendHttpRequest headers"), ToResult(std::move(cb)), 0);
              });
    Operation(cls, "SendHttpRequestSync",
              [state](HTTPManager& self, std::string url, std::string method, LuaValue form, LuaValue header,
                      int timeout) {
                  return LuaWebRequest{self.SendHttpRequestSync(
                      url, method, ToTable(*state, form, "SendHttpRequestSync form"),
                      ToTable(*state, header, "SendHttpRequestSync headers"), timeout)};
              });
    Operation(cls, "Get", [state](HTTPManager& self, std::string url, LuaValue headers, LuaResult cb) {
        self.Get(std::move(url), ToTable(*state, headers, "Get headers"), ToResult(std::move(cb)));
    });
    Operation(cls, "Post",
              [state](HTTPManager& self, std::string url, LuaValue headers, LuaValue form, LuaResult cb) {
                  self.Post(std::move(url), ToTable(*state, headers, "Post headers"), ToSections(form),
                            ToResult(std::move(cb)));
              });
    Operation(cls, "CreateAssetBundleCache",
              [](HTTPManager& self, std::string url, uint32_t crc, std::string hash) {
                  return LuaWebRequest{self.CreateAssetBundleCache(url, crc, hash)};
              });
    Operation(cls, "LoadStreamingTextAsset",
              [](HTTPManager& self, std::string path) { return self.LoadStreamingTextAsset(path); });
    Operation(cls, "TouchFile", [](HTTPManager& self, std::string url, LuaResult cb) {
        self.TouchFile(std::move(url), ToResult(std::move(cb)));
    });
    Operation(cls, "DownloadFile", [](HTTPManager& self, std::string url, std::string fullName) {
        self.DownloadFile(std::move(url), std::move(fullName));
    });
    Operation(cls, "DownloadFile",
              [](HTTPManager& self, std::string url, std::string fullName, LuaResult cb) {
                  self.DownloadFile(std::move(url), std::move(fullName), ToResult(std::move(cb)));
              });
    Operation(
        cls, "DownloadFile",
        [](HTTPManager& self, std::string url, std::string fullName, LuaResult cb, HTTPProgress progress) {
            self.DownloadFile(std::move(url), std::move(fullName), ToResult(std::move(cb)),
                              std::move(progress));
        });
    Operation(cls, "DownloadFile",
              [](HTTPManager& self, std::string url, std::string fullName, LuaResult cb,
                 HTTPProgress progress, int timeout) {
                  self.DownloadFile(std::move(url), std::move(fullName), ToResult(std::move(cb)),
                                    std::move(progress), timeout);
              });
    Operation(cls, "UploadFile",
              [](HTTPManager& self, std::string url, std::string strBuffer, std::string name,
                 std::string userID, std::string server, LuaResult cb, HTTPProgress progress) {
                  self.UploadFile(std::move(url), std::move(strBuffer), std::move(name), std::move(userID),
                                  std::move(server), ToResult(std::move(cb)), std::move(progress));
              });
    Operation(cls, "UploadFile",
              [](HTTPManager& self, std::string url, std::string strBuffer, std::string name,
                 std::string userID, std::string server, LuaResult cb) {
                  self.UploadFile(std::move(url), std::move(strBuffer), std::move(name), std::move(userID),
                                  std::move(server), ToResult(std::move(cb)), {});
              });
    auto getBundle = [](HTTPManager& self, std::string url, LuaSucceed succeed, HTTPFailed failed) {
        HTTPSucceed<std::shared_ptr<content::AssetBundle>> onSucceed;
        if (succeed)
            onSucceed = [succeed = std::move(succeed)](std::shared_ptr<content::AssetBundle> bundle) {
                succeed(LuaAssetBundle{std::move(bundle)});
            };
        self.GetAssetBundle(std::move(url), std::move(onSucceed), std::move(failed));
    };
    Operation(cls, "GetAssetBundle", getBundle);
    Operation(cls, "GetAssetBundle", [getBundle](HTTPManager& self, std::string url, LuaSucceed succeed) {
        getBundle(self, std::move(url), std::move(succeed), {});
    });
}
