# Writes the page's service worker for the files of the site as they are now: its version is a
# hash of the files it keeps, so that a change to any of them makes a new worker.
#   cmake -DQMW260_SITE=site -DQMW260_KEPT_FILES=index.html,QMW260.wasm,...
#         -DQMW260_WORKER_TEMPLATE=qmw260-sw.js.in -P WebServiceWorker.cmake
# writes site/qmw260-sw.js; the kept files are named relative to the site, comma-separated.
cmake_minimum_required(VERSION 3.22)

string(REPLACE "," ";" kept "${QMW260_KEPT_FILES}")
set(hashes "")
set(names "")
foreach(file IN LISTS kept)
  if(NOT EXISTS "${QMW260_SITE}/${file}")
    message(FATAL_ERROR "The service worker would keep ${file}, which the site lacks")
  endif()
  file(SHA256 "${QMW260_SITE}/${file}" hash)
  string(APPEND hashes "${hash} ${file}\n")
  list(APPEND names "\"${file}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 QMW260_SITE_VERSION)
list(JOIN names ", " QMW260_KEPT_FILES)

file(READ "${QMW260_WORKER_TEMPLATE}" worker)
string(CONFIGURE "${worker}" worker @ONLY)
file(WRITE "${QMW260_SITE}/qmw260-sw.js" "${worker}")
