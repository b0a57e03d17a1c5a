#pragma once

#include "Foundation/ErrorKinds.h"

// Raised for an icon name that is not a glyph of the icon fonts.
QUORVANE_DECLARE_ERROR(UnknownGlyphError, KeyError);
