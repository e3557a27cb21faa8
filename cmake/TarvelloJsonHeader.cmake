# nlohmann/json.hpp defines its two string literals (`_json`, `_json_pointer`) as inline
# functions. GCC instantiates every template such a body names in each file that includes
# the header, whether or not the file uses it, and a precompiled header does not keep those
# instantiations: `_json` alone makes every file instantiate the whole parser of
# nlohmann::json, about a second per file at -O0. No code of ours uses the literals, so the
# build reads a copy of the installed header whose literals are declared but not defined
# (a use fails at link time). Should the installed text differ from what is expected here,
# the copy is the header unchanged and the build is only slower.
function(tarvello_json_header_without_literals)
  get_target_property(dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  find_path(TARVELLO_NLOHMANN_INCLUDE_DIR nlohmann/json.hpp HINTS ${dirs} REQUIRED)
  set(installed "${TARVELLO_NLOHMANN_INCLUDE_DIR}/nlohmann/json.hpp")
  set(out_dir "${CMAKE_BINARY_DIR}/nlohmann_json_header")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}")

  file(READ "${installed}" text)
  set(json_literal "inline nlohmann::json operator \"\" _json(const char* s, std::size_t n)
{
    return nlohmann::json::parse(s, s + n);
}")
  set(pointer_literal "inline nlohmann::json::json_pointer operator \"\" _json_pointer(const char* s, std::size_t n)
{
    return nlohmann::json::json_pointer(std::string(s, n));
}")
  string(FIND "${text}" "${json_literal}" json_at)
  string(FIND "${text}" "${pointer_literal}" pointer_at)
  if(json_at EQUAL -1 OR pointer_at EQUAL -1)
    message(STATUS "nlohmann/json.hpp: its literals are not as expected; the header is read unchanged")
  else()
    string(REPLACE "${json_literal}"
      "nlohmann::json operator \"\" _json(const char* s, std::size_t n);" text "${text}")
    string(REPLACE "${pointer_literal}"
      "nlohmann::json::json_pointer operator \"\" _json_pointer(const char* s, std::size_t n);" text "${text}")
  endif()
  # Written only when it changes, so a new configure run rebuilds nothing.
  file(MAKE_DIRECTORY "${out_dir}/nlohmann")
  file(WRITE "${out_dir}/json.hpp.new" "${text}")
  file(COPY_FILE "${out_dir}/json.hpp.new" "${out_dir}/nlohmann/json.hpp" ONLY_IF_DIFFERENT)
  file(REMOVE "${out_dir}/json.hpp.new")

  # Searched before the installed headers, by the library's users and by every target of
  # ours (tarvello_common_cfg); json.hpp's own includes still find the rest.
  set_property(TARGET nlohmann_json::nlohmann_json PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${out_dir};${dirs}")
  set(TARVELLO_JSON_HEADER_DIR "${out_dir}" PARENT_SCOPE)
endfunction()

tarvello_json_header_without_literals()
