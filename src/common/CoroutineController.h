#pragma once
// Common::Utils::CoroutineController: the persistent routine runner. Routines that
// must outlive a scene (server lookups, downloads, HTTP requests, deferred list
// updates) are started on it:
//
//   Common::Utils::CoroutineController::Instance()->StartCoroutine(Download(url));
#include "common/UGlobalSingleton.h"

namespace Common::Utils {

class CoroutineController : public Common::Template::UGlobalSingleton<CoroutineController> {
    STOREY_COMPONENT(CoroutineController)
};

}  // namespace Common::Utils
