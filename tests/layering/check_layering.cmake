# Fails when code of the system's own folders reaches a platform piece directly: SQLite (only
# the embedded database's folders may) or a Qt printing class (only the report engine may).
#   cmake -DROOT=<source tree> -P check_layering.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()
set(system_folders plugin session reports reportframework search errors controls contracts)
set(forbidden "(sqlite3[A-Za-z0-9_]*|QPrint[A-Za-z]*|QPrinter[A-Za-z]*|QPageSetupDialog|QAbstractPrintDialog|QtPrintSupport)")
set(offences "")
foreach(folder IN LISTS system_folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # Comments may name a platform piece; code may not.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "(^|[^A-Za-z0-9_])${forbidden}([^A-Za-z0-9_]|$)")
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        string(APPEND offences "  ${where}:${number}: ${CMAKE_MATCH_2}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "System code reaches SQLite or a Qt printing class directly; go through the "
                      "access layer or the report engine instead:\n${offences}")
endif()
