// The signing layer's error: a message for the person who signs or checks.
#pragma once

#include "common/MessageError.h"

namespace r20::signing {

class SigningError : public r20::MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace r20::signing
