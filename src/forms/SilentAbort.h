// The exception that ends the current user action without any message.
#pragma once

#include <exception>

namespace r20 {

// Thrown to end a click, key or focus handler quietly: the UI error boundary
// (runGuarded) catches it, shows nothing, and still counts the action as
// failed, so callers that watch for failure (the print guard) stop too.
// Typical use: a validation routine that already showed its own message box.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace r20
