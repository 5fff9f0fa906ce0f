#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Hands text to the desktop's clipboard tool (wl-copy under Wayland, else xclip or xsel under X11).
// Without a graphical session or a tool nothing happens; every error is ignored, and the call never
// waits for the tool.
void CopyTextToClipboard(std::string_view text);

// The argument list CopyTextToClipboard would run now (full path of the tool first), or empty.
std::vector<std::string> ClipboardCommand();

// Tests: while a sink is set, CopyTextToClipboard hands the text to it instead; an empty function
// restores the real clipboard.
void SetClipboardSinkForTesting(std::function<void(std::string_view)> sink);

} // namespace platform
