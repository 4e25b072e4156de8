# Makes a delay-load import library for MinGW: every function of the system's import library
# IMPORTS, bound to DLL on its first call instead of at start. Run with -DNM= -DDLLTOOL=
# -DIMPORTS= -DDLL= -DOUTPUT=.
execute_process(COMMAND ${NM} ${IMPORTS} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read ${IMPORTS}: ${rc}")
endif()
string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
list(REMOVE_DUPLICATES imports)
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(import IN LISTS imports)
  string(REPLACE " I __imp_" "" name "${import}")
  string(APPEND def "  ${name}\n")
endforeach()
file(WRITE ${OUTPUT}.def "${def}")
execute_process(COMMAND ${DLLTOOL} -d ${OUTPUT}.def -y ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dlltool failed for ${DLL}: ${rc}")
endif()
