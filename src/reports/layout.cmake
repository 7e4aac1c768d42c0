# The R20 document's definition as a library of its own, so it builds and is
# tested without the rest of the report folder. Included from
# src/reports/CMakeLists.txt.
if(NOT TARGET r20_reports_layout)
  add_library(r20_reports_layout STATIC
    ${CMAKE_CURRENT_LIST_DIR}/RelatorioLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/RelatorioLayout.cpp
  )
  target_include_directories(r20_reports_layout PUBLIC ${PROJECT_SOURCE_DIR}/src PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(r20_reports_layout PUBLIC r20_engine)
endif()
