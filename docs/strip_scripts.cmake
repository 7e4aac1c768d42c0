# The Doxygen pages without their script tags and script files (see
# docs/CMakeLists.txt): cmake -DHTML_DIR=... -P strip_scripts.cmake
file(REMOVE ${HTML_DIR}/jquery.js ${HTML_DIR}/dynsections.js)
file(GLOB _pages ${HTML_DIR}/*.html)
foreach(_page IN LISTS _pages)
  file(READ ${_page} _html)
  string(REGEX REPLACE "<script type=\"text/javascript\" src=\"(jquery|dynsections)\\.js\"></script>\n?" "" _html "${_html}")
  if(_html MATCHES "<script")
    message(FATAL_ERROR "${_page} still holds a script: the pages need it, keep the files")
  endif()
  file(WRITE ${_page} "${_html}")
endforeach()
