# Writes the injected bridge script into a C++ source as one string constant.
#   cmake -DINPUT=<script.js> -DOUTPUT=<file.cpp> -P EmbedScript.cmake
file(READ "${INPUT}" script)
string(FIND "${script}" ")tarnwick_script\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "the script contains the raw string's closing delimiter")
endif()
file(WRITE "${OUTPUT}" "// Generated from the bridge's injected script. Do not edit.\n"
  "namespace tarnwick::bridge {\nextern const char kInjectedScript[];\n"
  "const char kInjectedScript[] = R\"tarnwick_script(${script})tarnwick_script\";\n}\n")
