# Writes the page's service worker from its template: the files it keeps
# (those of FILES, relative to DIR) and a version made from their contents, so
# that every build with a change has a cache of its own.
# -DDIR=<build/web> -DTEMPLATE=<web/service-worker.js.in> "-DFILES=a;b;..."
cmake_minimum_required(VERSION 3.25)
set(digests "")
set(quoted "")
foreach(file ${FILES})
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "service worker: ${DIR}/${file} is missing")
  endif()
  file(SHA256 "${DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  list(APPEND quoted "\"${file}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 SKATER_BUILD_VERSION)
list(JOIN quoted ", " SKATER_BUILD_FILES)
configure_file("${TEMPLATE}" "${DIR}/service-worker.js" @ONLY)
