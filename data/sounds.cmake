# The synthesised sounds: one run of soundgen writes them all, the footsteps those that the
# footstep table names.
include(${src}/footsteps.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UMV_FOOTSTEP_TABLE})
set(wave ${UMV_DATA_DIR}/Wave)
set(synth_outputs)
umv_footstep_files(step_files)
foreach(file IN LISTS step_files)
    list(APPEND synth_outputs ${wave}/${file})
endforeach()
list(APPEND synth_outputs ${wave}/bil1.wav ${wave}/bil2.wav ${wave}/bil3.wav)
foreach(name IN ITEMS street square park lane)
    list(APPEND synth_outputs ${wave}/sector/${name}.wav)
endforeach()
foreach(name IN ITEMS fountain clock bell chimes birds fan beeper hammer drip pigeons cafe frogs flag
                     saw)
    list(APPEND synth_outputs ${wave}/EA/${name}.wav)
endforeach()
list(APPEND synth_outputs ${wave}/chimes1.wav ${wave}/chimes2.wav ${wave}/wet/chimes1.wav
     ${wave}/wet/chimes2.wav)
add_custom_command(OUTPUT ${synth_outputs}
    COMMAND soundgen ${UMV_FOOTSTEP_TABLE} ${wave}
    DEPENDS soundgen ${UMV_FOOTSTEP_TABLE}
    VERBATIM)
list(APPEND data_outputs ${synth_outputs})
