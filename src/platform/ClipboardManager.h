#pragma once
// ClipboardManager: an empty clipboard shim kept for scripts that still call it; the
// working clipboard is DeviceUtil::CopyToClipboard / PasteFromClipboard.
#include <string>

class ClipboardManager {
public:
    static void CopyToClipboard(const std::string& /*input*/) {}
    static std::string GetClipboardText() { return {}; }
};
