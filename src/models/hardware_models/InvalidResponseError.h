#pragma once

#include "Foundation/Error.h"

// The stage answered, but the answer cannot be used at all (undecodable, empty of words, or a
// refusal of the command). Derives from the base directly so that the control loop never
// mistakes it for a connection failure.
class InvalidResponseError : public Error {
  public:
    using Error::Error;
    QString kind() const override { return QStringLiteral("InvalidResponseError"); }
};
