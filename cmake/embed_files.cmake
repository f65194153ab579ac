# Turns files into one C++ source of byte arrays, so that the program carries them and reads
# nothing at run time. Run as: cmake -DOUTPUT=out.cc -DNAMES="a;b" -DFILES="fa;fb" -P embed_files.cmake
# Each NAME becomes `std::string_view NAME()` in namespace linkstat, holding the bytes of its FILE.
list(LENGTH NAMES name_count)
list(LENGTH FILES file_count)
if(NOT name_count EQUAL file_count)
  message(FATAL_ERROR "embed_files: ${name_count} names for ${file_count} files")
endif()
set(text "// Generated from the files the report embeds; do not edit.\n")
string(APPEND text "#include <string_view>\n\nnamespace linkstat {\nnamespace {\n\n")
set(functions "")
math(EXPR last "${name_count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Forty bytes to a line keeps the generated source readable by an editor.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']*',){40})" "\\1\n" bytes "${bytes}")
  string(APPEND text "const char ${name}_bytes[${size} + 1] = {\n${bytes}0};\n\n")
  string(APPEND functions
         "std::string_view ${name}() {\n    return {${name}_bytes, ${size}};\n}\n\n")
endforeach()
string(APPEND text "}  // namespace\n\n${functions}}  // namespace linkstat\n")
file(WRITE "${OUTPUT}" "${text}")
