# The pure half of the report parser: phrase table, codes, cutting, depth,
# line assembly.
if(TARGET vt_report)
  vt_unit_test(report_classify_test
    SOURCES report/PhraseTableTest.cpp report/ReportLineTest.cpp report/LineAssemblerTest.cpp
    LIBS vt_report)
endif()
