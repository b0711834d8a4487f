# The field convertors' share of the common library: the manufacturer table generated from the
# IEEE registry of Debian's ieee-data, and the fuzzers of the convertor text parsers.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZORV_OUI_FILE /usr/share/ieee-data/oui.txt CACHE FILEPATH "IEEE MA-L registry (Debian package ieee-data)")
if(NOT EXISTS ${ZORV_OUI_FILE})
  message(FATAL_ERROR "${ZORV_OUI_FILE} is missing: install the Debian package ieee-data (make deps)")
endif()
set(zorv_oui_table ${PROJECT_BINARY_DIR}/gen/common/convert/OuiTable.cpp)
add_custom_command(OUTPUT ${zorv_oui_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/gen/common/convert
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/convert/GenerateOuiTable.py ${ZORV_OUI_FILE} ${zorv_oui_table}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/convert/GenerateOuiTable.py ${ZORV_OUI_FILE}
  COMMENT "Generating the manufacturer table from ${ZORV_OUI_FILE}"
  VERBATIM)
target_sources(common PRIVATE ${zorv_oui_table})

zorv_fuzzer(convert_text_fuzz SOURCE fuzz/ConvertTextFuzz.cpp DIRS runtime common/convert/text LINK -lz SECONDS 10)
