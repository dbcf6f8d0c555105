# The string ids' generator on a small table: an id without a name gets no constant, a name
# whose id is gone is left out, and English holding ';' or '[' in the names file changes
# nothing. Run as cmake -DGENERATOR=... -DWORK=... -P string_ids_test.cmake.
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/table.cpp" [=[
constexpr StringTableEntry kStrings[] = {
    {102, "Socket [init] failed; sorry", "x"},
    {10000,
     "Error", "y"},
    {10500, "Unnamed yet", "z"},
};
]=])
file(WRITE "${WORK}/names.txt" [=[
# a comment line
102 SocketInitFailed  # Socket [init] failed; sorry
10000 Error  # Error
10400 Gone  # no longer in the table
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${WORK}/table.cpp -DNAMES=${WORK}/names.txt
                        -DOUTPUT=${WORK}/string_ids.h -P ${GENERATOR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${rc}")
endif()
file(READ "${WORK}/string_ids.h" got)
string(FIND "${got}" "enum : int {\n    kSocketInitFailed = 102,\n    kError = 10000,\n};" at)
if(at LESS 0)
  message(FATAL_ERROR "unexpected header:\n${got}")
endif()

file(APPEND "${WORK}/names.txt" "10500 Error\n")  # a name given twice
execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${WORK}/table.cpp -DNAMES=${WORK}/names.txt
                        -DOUTPUT=${WORK}/string_ids.h -P ${GENERATOR} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "Error is given twice")
  message(FATAL_ERROR "a name given twice passed: ${err}")
endif()
