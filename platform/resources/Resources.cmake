# zorv_resources(TARGET NAME DIR): embeds every file below DIR into TARGET, keyed by type and id.
# DIR holds one folder per type, each file named by its decimal id: bitmap/305.bmp (the file
# header is dropped, as a resource compiler does), icon/200.ico, cursor/2028.cur, rcdata/7.bin.
# The table named "system" is read by the platform itself (system bitmaps and cursors); every
# other table registers itself at start-up and answers FindResourceW.
# Cached, so that directories which only call the function see them too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZORV_EMBED_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
set(ZORV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed.py CACHE INTERNAL "")
function(zorv_resources target name dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources_${name}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZORV_EMBED_PYTHON} ${ZORV_EMBED_SCRIPT} ${name} ${dir} ${out}
    DEPENDS ${files} ${ZORV_EMBED_SCRIPT}
    COMMENT "Embedding resources ${name}"
    VERBATIM)
  # Kept out of unity batches: every table names its arrays alike.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${out})
endfunction()
