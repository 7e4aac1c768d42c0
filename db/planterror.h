// Error type of the plant database layer.
#pragma once

#include "common/MessageError.h"

namespace r20db {

// Thrown by every routine of this folder on failure. what() is UTF-8; the
// message is meant for a person (one line, no secrets: passwords are never
// part of it).
class PlantError : public r20::MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace r20db
