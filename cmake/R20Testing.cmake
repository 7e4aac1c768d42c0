# The shared test harness (tests/common, headers only) and the fuzz targets'
# cases, named from the repository's root: "tests/common/backends.h".
add_library(r20_testing INTERFACE)
target_include_directories(r20_testing INTERFACE ${PROJECT_SOURCE_DIR})

# r20_add_qtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One QtTest executable registered with CTest. GUI tests run on the
# offscreen platform; R20_PG_URL (set by scripts/test.sh) passes through
# from the environment so PostgreSQL rows run when a server is there.
function(r20_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test r20_testing ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;R20_SOURCE_DIR=${PROJECT_SOURCE_DIR};R20_BINARY_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 900)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
