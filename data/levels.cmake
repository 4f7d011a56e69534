# SoX effects that set the level of the spoken prompts (shared by the build and the determinism
# check). The game plays every prompt at one fixed low volume over the ambience, the footsteps and
# the band, and the wall and car remarks come from the same files, so the voice is compressed
# (fast attack, gentle ratio), then twice more a little (a look-ahead as long as the attack
# catches the syllables' peaks) and brought to a peak of -1 dBFS: some 4 dB louder than a peak
# alone allows, and even, without clipping. The voice leaves some 0.4 s of silence after the last
# word; all but 50 ms of it goes, since a prompt holds off the next one until its end and the
# game quits about 2 s after its last prompt began.
set(UMV_PROMPT_EFFECTS compand 0.001,0.08 6:-70,-70,-36,-14,-20,-9,0,-5 -2 -70 0.004
    compand 0.003,0.06 1:-70,-70,-16,-8,0,-3 0 -70 0.003
    compand 0.003,0.06 1:-70,-70,-16,-8,0,-3 0 -70 0.003 norm -1
    reverse silence 1 0.01 -50d reverse pad 0 0.05)
# The peak of the band's voices and of the barrel organ: the placed sounds come out far quieter
# than the plain ones, so the music goes as loud as it can without clipping.
set(UMV_MUSIC_PEAK -1)
