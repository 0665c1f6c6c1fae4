# The documentation base URL goes verbatim into a Markdown link, so only a scheme, a host
# name and an optional port are allowed: no path, no trailing slash, nothing that could end
# the link or the string early.
set(_url "${QUARVEX_DOCS_BASE_URL}")
if(NOT _url MATCHES "^https?://")
  message(FATAL_ERROR "QUARVEX_DOCS_BASE_URL must start with http:// or https:// (got '${_url}')")
endif()
string(REGEX REPLACE "^https?://" "" _rest "${_url}")
if(_rest MATCHES "/")
  message(FATAL_ERROR "QUARVEX_DOCS_BASE_URL must be a scheme and a host only, without a path "
                      "or trailing slash (got '${_url}')")
endif()
set(_label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
if(NOT _rest MATCHES "^${_label}(\\.${_label})*(:[0-9]+)?$")
  message(FATAL_ERROR "QUARVEX_DOCS_BASE_URL has an invalid host name or port: '${_url}' "
                      "(expected letters, digits, hyphens and dots, then an optional :PORT)")
endif()
if(_rest MATCHES ":([0-9]+)$")
  if(CMAKE_MATCH_1 GREATER 65535 OR CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "QUARVEX_DOCS_BASE_URL has a port out of range: '${_url}'")
  endif()
endif()
