#pragma once
// What the parts of the HTTP manager share about a request in flight: whether it
// ended in an error, and the waiter a routine awaits until it is done.
#include <memory>

#include "engine/web/WebRequest.h"

namespace httpdetail {

// A routine waits on this until its request is done.
struct RequestDone {
    std::shared_ptr<engine::WebRequest> request;
    bool IsDone() const { return request->isDone(); }
};

inline bool HasError(const engine::WebRequest& request) {
    return request.isNetworkError() || request.isHttpError();
}

}  // namespace httpdetail
