# Tests of the R20 document's definition; included from
# tests/reports/CMakeLists.txt.
if(NOT TARGET tst_relatoriolayout)
  r20_add_qtest(tst_relatoriolayout
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_relatoriolayout.cpp
    LIBS r20_reports_layout r20_engine
    LABELS reports)
endif()
