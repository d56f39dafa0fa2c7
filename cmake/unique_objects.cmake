# Writes the dynamic list of libzerya_app.so (cmake -P, before each link):
# the objects GCC makes unique in a process (nm's "u": inline variables and
# the statics of inline functions and templates). A test program that
# defines one of them too must share the library's, so they stay
# preemptible; every other symbol binds inside the library.
#   -DNM=<nm> -DOBJECTS_FILE=<one object or archive per line> -DOUTPUT=<list>
file(STRINGS "${OBJECTS_FILE}" objects)
# The target's objects include its precompiled header, which nm cannot read.
list(FILTER objects INCLUDE REGEX "\\.(o|a)$")
execute_process(COMMAND "${NM}" -g --defined-only ${objects}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm a échoué sur les objets de la bibliothèque : ${errors}")
endif()
string(REGEX MATCHALL " u [^\n]+" unique "${symbols}")
list(TRANSFORM unique REPLACE "^ u " "  ")
list(REMOVE_DUPLICATES unique)
list(SORT unique)
list(JOIN unique ";\n" body)
if(unique)
  string(APPEND body ";\n")
endif()
file(WRITE "${OUTPUT}" "{\n${body}};\n")
