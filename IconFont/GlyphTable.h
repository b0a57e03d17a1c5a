#pragma once

// Private to the IconFont library: the layout of the generated name-to-code-point tables.

#include <cstddef>

namespace IconFont::detail {

struct GlyphEntry {
    const char *name;
    char32_t codePoint;
};

// One table per font, generated from the icon packages' CSS at build time.
extern const GlyphEntry kMdi6[];
extern const std::size_t kMdi6Count;
extern const GlyphEntry kPhosphorRegular[];
extern const std::size_t kPhosphorRegularCount;
extern const GlyphEntry kPhosphorBold[];
extern const std::size_t kPhosphorBoldCount;
extern const GlyphEntry kPhosphorFill[];
extern const std::size_t kPhosphorFillCount;

}  // namespace IconFont::detail
