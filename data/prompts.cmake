# The spoken prompts, one build step each, from the table prompts.tsv: espeak-ng speaks the text
# (English, 22050 Hz mono 16-bit) and SoX brings it to a common level without dither
# (levels.cmake).
include(${src}/levels.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src}/prompts.tsv)
set(prompt_work ${CMAKE_CURRENT_BINARY_DIR}/prompts)
file(STRINGS ${src}/prompts.tsv prompt_lines ENCODING UTF-8)
set(prompt_index 0)
foreach(line IN LISTS prompt_lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([^\t]+)\t(.+)$")
        message(FATAL_ERROR "prompts.tsv: no tab in: ${line}")
    endif()
    set(file ${CMAKE_MATCH_1})
    set(words ${CMAKE_MATCH_2})
    set(out ${UMV_DATA_DIR}/Wave/speak/${file})
    get_filename_component(dir ${out} DIRECTORY)
    math(EXPR prompt_index "${prompt_index} + 1")
    set(spoken ${prompt_work}/${prompt_index}.wav)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${prompt_work} ${dir}
        COMMAND ${UMV_ESPEAK} -v en-gb -s 155 -w ${spoken} ${words}
        COMMAND ${UMV_SOX} -D ${spoken} -r 22050 -c 1 -b 16 -e signed-integer ${out}
                ${UMV_PROMPT_EFFECTS}
        DEPENDS ${src}/prompts.tsv
        VERBATIM)
    list(APPEND data_outputs ${out})
endforeach()
