// The net module's Lua binder: HTTPManager's operations, each registered as a
// method of HTTPManager.Instance and as a class function, and the classes of
// the values scripts get back.
#include "net/NetLua.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "net/BundleDownloadHandler.h"
#include "net/HTTPManager.h"
#include "net/HeadersProxy.h"
#include "net/NetLuaValues.h"
#include "scripting/LuaBridge.h"

namespace {

using Framework::Lua::LuaEnv;
using Framework::Lua::LuaValue;
using netlua::BinderState;
using netlua::LuaResult;
using netlua::LuaSucceed;
using netlua::MakeHeadersProxy;
using netlua::ResponseHeaders;
using netlua::Table;
using netlua::ToResult;
using netlua::ToSections;
using netlua::ToTable;

template <typename F, typename Sig = decltype(&F::operator())>
struct ClassFunction;
// Takes the parameter list from the callable's own operator() and removes the leading
// HTTPManager&. It matches only a const, non-overloaded call operator, so generic or mutable
// lambdas fail to compile with Operation.
template <typename F, typename R, typename C, typename... A>
struct ClassFunction<F, R (C::*)(HTTPManager&, A...) const> {
    static auto Make(F f) {
        // The instance is looked up at each call and not captured, so the class function follows
        // whatever Instance() returns at that time.
        return [f = std::move(f)](A... args) -> R {
            return f(*HTTPManager::Instance(), std::forward<A>(args)...);
        };
    }
};

// HTTPManager.Instance:Name(...) and HTTPManager.Name(...).
template <typename F>
void Operation(Framework::Lua::ClassBuilder<HTTPManager>& cls, std::string_view name, F f) {
    // Registers one callable in both forms from a single definition. It is passed as a copyable
    // lvalue both times; moving it into the first registration would leave the second with an
    // emptied one.
    cls.Method(name, f);
    cls.Static(name, ClassFunction<F>::Make(f));
}

}  // namespace

void Framework::Lua::BindNet(LuaEnv& env) {
    if (env.IsDisposed()) return;
    // Held by shared_ptr because the closures below outlive this function and copy it into their
    // captures.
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
                    // A refused header is returned as a status, which scripts have no type for, so
                    // it is turned into an exception carrying the same message.
                    if (auto status = r.request->SetRequestHeader(name, value); !status)
                        throw std::runtime_error(status.error());
                })
        .Method("Send",
                [](LuaWebRequest& r) { return r.request->Send(HTTPManager::Instance()->client()).ok(); })
        .Method("Abort", [](LuaWebRequest& r) { r.request->Abort(); })
        .Method("GetAssetBundle", [](LuaWebRequest& r) {
            // A request made with another handler, for instance by SendGet, gives null here. That
            // is reported separately from a bundle request whose bundle could not be had, which
            // comes with its own error below.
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
                    // Moves the bytes out of the local result instead of copying a possibly large
                    // entry.
                    return std::move(bytes).value();
                })
        .Method("Unload", [](LuaAssetBundle& b, bool unloadAllLoadedObjects) {
            b.bundle->Unload(unloadAllLoadedObjects);
        });

    // ---- HTTPManager ----
    auto cls = env.Class<HTTPManager>("HTTPManager");
    cls.StaticProperty("Instance", []() -> HTTPManager& { return *HTTPManager::Instance(); });
    // Reading gives the same proxy each time. Assigning replaces the contents of the native table
    // and not the proxy, so scripts that kept a reference to HTTPManager.HEADERS see the new
    // entries.
    cls.StaticProperty(
        "HEADERS", [state]() { return state->headers; },
        [state](LuaValue value) {
            // The new table is converted completely before the old one is touched, so a bad value
            // throws and leaves the current headers as they were. Assigning the proxy to itself is
            // harmless, as ToTable returns a copy.
            auto table = ToTable(*state, value, "HTTPManager.HEADERS");
            if (!table) throw std::runtime_error("HTTPManager.HEADERS must be a table");
            HTTPManager::HEADERS() = std::move(*table);
        });

    Operation(cls, "EncodeParams", [state](HTTPManager& self, LuaValue params) {
        // Nil parameters are encoded like an empty table, unlike in the send operations, which
        // pass on that no table was given.
        auto table = ToTable(*state, params, "EncodeParams parameters");
        auto block = self.EncodeParams(table ? *table : Table{});
        if (!block) throw std::runtime_error(block.error());
        return std::move(block).value();
    });
    // Takes headers before form, as SendGet and Post do; the SendHttpRequest family below takes
    // the form first. Scripts depend on these positions, so they can't be unified without breaking
    // calls.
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
    // Second registration under the same name for calls that leave out the timeout; it passes 0 in
    // its place. A change to the conversions has to be made in both.
    Operation(cls, "SendHttpRequest",
              [state](HTTPManager& self, std::string url, std::string method, LuaValue form, LuaValue header,
                      LuaResult cb) {
                  self.SendHttpRequest(
                      std::move(url), std::move(method), ToTable(*state, form, "SendHttpRequest form"),
                      ToTable(*state, header, "SendHttpRequest headers"), ToResult(std::move(cb)), 0);
              });
    // Has no callback: the script gets the request as the return value.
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
    // The form is a list of sections here, not a name-to-value table as in SendPost. {{name="a",
    // value="1"}} gives one section, whereas {a="1"} has list length 0 and gives none.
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
    // The four DownloadFile registrations take two to five script arguments, each adding one at
    // the end: callback, progress, timeout. What a shorter form leaves out falls to the native
    // defaults.
    Operation(cls, "DownloadFile", [](HTTPManager& self, std::string url, std::string fullName) {
        self.DownloadFile(std::move(url), std::move(fullName));
    });
    Operation(cls, "DownloadFile",
              [](HTTPManager& self, std::string url, std::string fullName, LuaResult cb) {
                  self.DownloadFile(std::move(url), std::move(fullName), ToResult(std::move(cb)));
              });
    // Only the result callback needs ToResult, because it receives a request that must be wrapped;
    // progress is handed on unchanged.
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
    // Same as above without progress, for which an empty function is passed.
    Operation(cls, "UploadFile",
              [](HTTPManager& self, std::string url, std::string strBuffer, std::string name,
                 std::string userID, std::string server, LuaResult cb) {
                  self.UploadFile(std::move(url), std::move(strBuffer), std::move(name), std::move(userID),
                                  std::move(server), ToResult(std::move(cb)), {});
              });
    // Shared by both registrations below, so the wrapping of the bundle exists once. The success
    // callback stays empty if the script gave none, for the same reason as in ToResult.
    auto getBundle = [](HTTPManager& self, std::string url, LuaSucceed succeed, HTTPFailed failed) {
        HTTPSucceed<std::shared_ptr<content::AssetBundle>> onSucceed;
        if (succeed)
            onSucceed = [succeed = std::move(succeed)](std::shared_ptr<content::AssetBundle> bundle) {
                succeed(LuaAssetBundle{std::move(bundle)});
            };
        self.GetAssetBundle(std::move(url), std::move(onSucceed), std::move(failed));
    };
    Operation(cls, "GetAssetBundle", getBundle);
    // Captures a copy of getBundle, as the local goes out of scope when BindNet returns, and
    // supplies an empty failure callback.
    Operation(cls, "GetAssetBundle", [getBundle](HTTPManager& self, std::string url, LuaSucceed succeed) {
        getBundle(self, std::move(url), std::move(succeed), {});
    });
}
