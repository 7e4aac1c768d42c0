#pragma once

#include "common/MessageError.h"

namespace r20::engine {

// A fault in a report definition or its data (unknown field, non-numeric
// value under a sum, unwritable output file). The message is meant for the
// user and travels to whoever called generate() or the device.
class EngineError : public r20::MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace r20::engine
