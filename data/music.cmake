# The music: each voice of a band (and the barrel organ) is one MIDI file made by scoremidi from
# a score here, rendered by FluidSynth with the TimGM6mb General MIDI sound font (reverb and
# chorus off, float output) and turned by SoX into 16-bit mono at 22050 Hz, cut to the score's
# exact length (no dither), so that the voices of a band have the same number of samples.
include(${src}/levels.cmake)
set(music_work ${CMAKE_CURRENT_BINARY_DIR}/music)
# piece, folder under Wave/bands, voices, seconds
set(UMV_PIECES three:three:3:32 four:four:4:32 five:five:5:32 Lirekasse:.:1:30)
foreach(piece IN LISTS UMV_PIECES)
    string(REPLACE ":" ";" fields ${piece})
    list(GET fields 0 score)
    list(GET fields 1 folder)
    list(GET fields 2 voices)
    list(GET fields 3 seconds)
    foreach(voice RANGE 1 ${voices})
        if(score STREQUAL "Lirekasse")
            set(out ${UMV_DATA_DIR}/Wave/bands/Lirekasse.wav)
        else()
            set(out ${UMV_DATA_DIR}/Wave/bands/${folder}/${voice}.wav)
        endif()
        set(stem ${music_work}/${score}-${voice})
        get_filename_component(dir ${out} DIRECTORY)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${music_work} ${dir}
            COMMAND scoremidi ${src}/music/${score}.score ${voice} ${stem}.mid
            COMMAND ${UMV_FLUIDSYNTH} -q -n -i -r 22050 -g 0.6 -o synth.reverb.active=0
                    -o synth.chorus.active=0 -T raw -O float -F ${stem}.raw ${UMV_SOUNDFONT}
                    ${stem}.mid
            COMMAND ${UMV_SOX} -D -t raw -r 22050 -e floating-point -b 32 -c 2 ${stem}.raw
                    -b 16 -e signed-integer ${out} remix - pad 0 2 trim 0 ${seconds}
                    norm ${UMV_MUSIC_PEAK}
            DEPENDS scoremidi ${src}/music/${score}.score ${UMV_SOUNDFONT}
            VERBATIM)
        list(APPEND data_outputs ${out})
    endforeach()
endforeach()
