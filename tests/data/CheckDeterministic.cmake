# Runs the data set's generators again into WORK and compares what they write, byte for byte,
# with the files of the build in INSTALL: the scene, the synthesised sounds and the design in
# full, and one file of each packaged tool (FluidSynth with SoX, espeak-ng with SoX, FFmpeg).
file(REMOVE_RECURSE ${WORK})
set(again ${WORK}/UMV)
# soundgen makes the folders of its own files.
foreach(dir scenes Splines Wave/bands reverbsettings playersettings pickupsettings sectorsettings
            gamesettings textures)
    file(MAKE_DIRECTORY ${again}/${dir})
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

run(${SCENEGEN} ${SOURCE}/scene/layout.txt ${SOURCE}/scene/streets.txt ${again})
include(${SOURCE}/footsteps.cmake)
run(${SOUNDGEN} ${UMV_FOOTSTEP_TABLE} ${again}/Wave)
run(${DESIGNGEN} ${SOURCE}/design/ambe_2.txt ${WORK})
include(${SOURCE}/levels.cmake)
run(${SCOREMIDI} ${SOURCE}/music/five.score 1 ${WORK}/five-1.mid)
run(${FLUIDSYNTH} -q -n -i -r 22050 -g 0.6 -o synth.reverb.active=0 -o synth.chorus.active=0
    -T raw -O float -F ${WORK}/five-1.raw ${SOUNDFONT} ${WORK}/five-1.mid)
run(${SOX} -D -t raw -r 22050 -e floating-point -b 32 -c 2 ${WORK}/five-1.raw -b 16
    -e signed-integer ${again}/Wave/bands/five-1.wav remix - pad 0 2 trim 0 32 norm ${UMV_MUSIC_PEAK})
run(${ESPEAK} -v en-gb -s 155 -w ${WORK}/intro.wav
    "Welcome to Umbrivane. The town is loading. Please wait.")
run(${SOX} -D ${WORK}/intro.wav -r 22050 -c 1 -b 16 -e signed-integer ${WORK}/intro01.wav
    ${UMV_PROMPT_EFFECTS})
set(UMV_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
include(${SOURCE}/pictures.cmake)
set(ffmpeg ${FFMPEG} -nostdin -loglevel error -y -bitexact)
run(${ffmpeg} -f lavfi -i ${UMV_PICTURE_umbrivane2} -frames:v 1 ${WORK}/umbrivane2.png)
run(${ffmpeg} -f lavfi -i ${UMV_TEXTURE_gravel} -frames:v 1 ${WORK}/gravel.png)
run(${ffmpeg} -f lavfi -i ${UMV_VIDEO_FRAMES} -f lavfi -i ${UMV_VIDEO_SOUND} -t 8 -c:v mpeg1video
    -q:v 4 -c:a mp2 -b:a 128k -ar 44100 -f mpeg ${WORK}/rwpwr.mpg)

set(pairs
    "${again}/Wave/bands/five-1.wav|${INSTALL}/UMV/Wave/bands/five/1.wav"
    "${WORK}/intro01.wav|${INSTALL}/UMV/Wave/speak/keypress/intro01.wav"
    "${WORK}/umbrivane2.png|${INSTALL}/UMV/umbrivane2.png"
    "${WORK}/gravel.png|${INSTALL}/UMV/textures/ancient1/gravel.png"
    "${WORK}/rwpwr.mpg|${INSTALL}/rwpwr.mpg")
file(GLOB_RECURSE generated RELATIVE ${again} ${again}/scenes/* ${again}/Splines/*
     ${again}/Wave/sector/* ${again}/Wave/EA/* ${again}/Wave/wet/* ${again}/Wave/bil*.wav
     ${again}/Wave/chimes*.wav
     ${again}/Wave/ambe_2.umv ${again}/*settings/*)
umv_footstep_files(step_files)
foreach(file IN LISTS step_files)
    list(APPEND generated Wave/${file})
endforeach()
list(LENGTH generated count)
if(count LESS 40)
    message(FATAL_ERROR "only ${count} files were generated again")
endif()
foreach(name IN LISTS generated)
    list(APPEND pairs "${again}/${name}|${INSTALL}/UMV/${name}")
endforeach()
set(differ 0)
foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" files ${pair})
    list(GET files 0 first)
    list(GET files 1 second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${first} differs from ${second}")
        math(EXPR differ "${differ} + 1")
    endif()
endforeach()
if(differ GREATER 0)
    message(FATAL_ERROR "${differ} generated files differ between two runs")
endif()
list(LENGTH pairs compared)
message(STATUS "${compared} generated files are identical")
