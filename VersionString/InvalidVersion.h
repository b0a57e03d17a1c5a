#pragma once

#include "Foundation/ErrorKinds.h"

// Raised for a text that is not a version of the dotted scheme.
QUORVANE_DECLARE_ERROR(InvalidVersion, ValueError);
