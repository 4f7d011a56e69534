# The synthesised sounds: one run of soundgen writes them all.
set(wave ${UMV_DATA_DIR}/Wave)
set(synth_outputs)
foreach(floor IN ITEMS Fliser Fortov Trappe)
    list(APPEND synth_outputs ${wave}/trin/mono/Trin1Wet${floor}.wav
         ${wave}/trin/mono/Trin2Wet${floor}.wav ${wave}/trin/stereo/Trin1Dry${floor}.wav
         ${wave}/trin/stereo/Trin2Dry${floor}.wav)
endforeach()
list(APPEND synth_outputs ${wave}/trin/mono/Trin1wetVej.wav ${wave}/trin/mono/Trin2WetVej.wav
     ${wave}/trin/stereo/Trin1DryVej.wav ${wave}/trin/stereo/Trin2DryVej.wav
     ${wave}/trin/mono/GrusWet.wav ${wave}/trin/stereo/GrusDry.wav
     ${wave}/bil1.wav ${wave}/bil2.wav ${wave}/bil3.wav)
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
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wave}/trin/mono ${wave}/trin/stereo
            ${wave}/sector ${wave}/EA ${wave}/wet
    COMMAND soundgen ${wave}
    DEPENDS soundgen
    VERBATIM)
list(APPEND data_outputs ${synth_outputs})
