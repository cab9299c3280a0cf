# Packs a folder into a zip archive whose bytes depend only on the folder's
# names and contents and on the commit it was built from: never on when,
# where, with which umask or in which time zone it was packed.
#   cmake -DFOLDER=<folder> -DOUTPUT=<file.zip> -DSOURCE_DIR=<source tree>
#         -DZIP=<Info-ZIP zip> -DGIT=<git> -P WriteReproducibleZip.cmake
#
# Each entry's time is the commit's (SOURCE_DATE_EPOCH when it is set, else
# the committer time of SOURCE_DIR's HEAD); entries come in byte order of
# their names, the folder first; folders are stored as 0755 and files as
# 0644; no extra fields (owner, access and change times) are written.
foreach(input FOLDER OUTPUT SOURCE_DIR ZIP)
  if(NOT ${input})
    message(FATAL_ERROR "WriteReproducibleZip.cmake needs -D${input}=...")
  endif()
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch ERROR_VARIABLE git_error RESULT_VARIABLE git_status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT git_status EQUAL 0)
    message(FATAL_ERROR "cannot read the commit time of ${SOURCE_DIR} (${git_error}); "
                        "outside a git checkout set SOURCE_DATE_EPOCH to the commit's time")
  endif()
else()
  message(FATAL_ERROR "git is not installed: set SOURCE_DATE_EPOCH to the commit's time")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\", not a count of seconds")
endif()

# A copy of the folder, whose modes and times are set here: the originals
# keep what the build's umask and clock gave them.
get_filename_component(name ${FOLDER} NAME)
set(staging ${OUTPUT}.staging)
file(REMOVE_RECURSE ${staging})
file(COPY ${FOLDER} DESTINATION ${staging}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${staging} ${staging}/${name}/*)
list(APPEND entries ${name})
list(SORT entries COMPARE STRING)
execute_process(COMMAND touch --no-dereference --date=@${epoch} ${entries}
  WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)

# The zip stores local (MS-DOS) times: they are taken in UTC. Without -r each
# named folder is one entry; -X leaves out the Unix extra fields. ZIPOPT and
# ZIP would add options from the environment.
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=ZIPOPT --unset=ZIP TZ=UTC
          ${ZIP} -q -X -9 ${OUTPUT} ${entries}
  WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${staging})
