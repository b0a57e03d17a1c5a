# Writes a C++ table of (glyph name, code point) pairs read from an icon font's own CSS.
# Run as: cmake -DCSS=<file> -DCLASS_PREFIX=<selector before the glyph name, e.g. ".mdi-">
#               -DSYMBOL=<table name> -DOUT=<file.cpp> -P GenerateGlyphMap.cmake
foreach(var CSS CLASS_PREFIX SYMBOL OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateGlyphMap: ${var} is not set")
  endif()
endforeach()

# Rules look like:  .mdi-fire::before {\n  content: "\F0238";\n}
#              or:  .ph-bold.ph-play:before {\n  content: "\e3d0";\n}
string(REPLACE "." "\\." prefix_regex "${CLASS_PREFIX}")
set(rule_regex "${prefix_regex}([a-z0-9-]+)::?before[ ]*{[ \t\r\n]*content:[ ]*\"\\\\([0-9A-Fa-f]+)\"")

file(READ "${CSS}" css)
string(REGEX MATCHALL "${rule_regex}" rules "${css}")
list(LENGTH rules count)
if(count EQUAL 0)
  message(FATAL_ERROR "GenerateGlyphMap: no glyphs found in ${CSS}")
endif()

# Sorted by name, byte by byte, so that a lookup is a binary search over the table as it stands
# and no index has to be built at start-up. A tab ends each name: it sorts before every
# character a name may hold, as the terminating NUL does for strcmp.
set(entries "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "${rule_regex}" _ "${rule}")
  list(APPEND entries "${CMAKE_MATCH_1}\t${CMAKE_MATCH_2}")
endforeach()
list(SORT entries COMPARE STRING CASE SENSITIVE ORDER ASCENDING)
set(body "")
set(previous "")
foreach(entry IN LISTS entries)
  string(REPLACE "\t" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 code)
  if(name STREQUAL previous)
    message(FATAL_ERROR "GenerateGlyphMap: ${CSS} names the glyph ${name} twice")
  endif()
  set(previous "${name}")
  string(APPEND body "    {\"${name}\", 0x${code}},\n")
endforeach()

set(text "// Generated at build time from ${CSS}; do not edit.\n")
string(APPEND text "#include \"IconFont/GlyphTable.h\"\n\n")
string(APPEND text "namespace IconFont::detail {\n")
string(APPEND text "extern const GlyphEntry ${SYMBOL}[];\n")
string(APPEND text "extern const std::size_t ${SYMBOL}Count;\n")
string(APPEND text "const GlyphEntry ${SYMBOL}[] = {\n${body}};\n")
string(APPEND text "const std::size_t ${SYMBOL}Count = ${count};\n")
string(APPEND text "}  // namespace IconFont::detail\n")

# Leave an unchanged file alone so that nothing downstream rebuilds.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
