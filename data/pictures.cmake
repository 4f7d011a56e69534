# Filter graphs of FFmpeg's lavfi sources that draw the data set's pictures. Each is one frame
# of a pattern: plain colours, lines drawn by geq expressions, grain from the noise filter
# (fixed seed), and text in DejaVu Sans Bold.

set(UMV_TEXTURES tiles pavement road stairs gravel wall roof)
set(grain "noise=alls=14:allf=u")
# square tiles with grout
set(UMV_TEXTURE_tiles "color=c=0xb8ae96:s=128x128,format=rgb24,${grain},geq=r='if(lt(mod(X,32),2)+lt(mod(Y,32),2),r(X,Y)*0.55,r(X,Y))':g='if(lt(mod(X,32),2)+lt(mod(Y,32),2),g(X,Y)*0.55,g(X,Y))':b='if(lt(mod(X,32),2)+lt(mod(Y,32),2),b(X,Y)*0.55,b(X,Y))'")
# large grey flagstones
set(UMV_TEXTURE_pavement "color=c=0x9a9a96:s=128x128,format=rgb24,${grain},geq=r='if(lt(mod(X,64),2)+lt(mod(Y+32*lt(mod(X,128),64),64),2),60,r(X,Y))':g='if(lt(mod(X,64),2)+lt(mod(Y+32*lt(mod(X,128),64),64),2),60,g(X,Y))':b='if(lt(mod(X,64),2)+lt(mod(Y+32*lt(mod(X,128),64),64),2),60,b(X,Y))'")
# dark asphalt
set(UMV_TEXTURE_road "color=c=0x3c3c40:s=128x128,format=rgb24,noise=alls=30:allf=u")
# stone steps: bands across the tread
set(UMV_TEXTURE_stairs "color=c=0xa08060:s=128x128,format=rgb24,${grain},geq=r='r(X,Y)*(0.7+0.3*lt(mod(Y,32),26))':g='g(X,Y)*(0.7+0.3*lt(mod(Y,32),26))':b='b(X,Y)*(0.7+0.3*lt(mod(Y,32),26))'")
# coarse gravel
set(UMV_TEXTURE_gravel "color=c=0x8c7c64:s=128x128,format=rgb24,noise=alls=60:allf=u")
# brick walls
set(UMV_TEXTURE_wall "color=c=0x9c4a32:s=128x128,format=rgb24,${grain},geq=r='if(lt(mod(Y,16),2)+lt(mod(X+16*lt(mod(Y,32),16),32),2),200,r(X,Y))':g='if(lt(mod(Y,16),2)+lt(mod(X+16*lt(mod(Y,32),16),32),2),190,g(X,Y))':b='if(lt(mod(Y,16),2)+lt(mod(X+16*lt(mod(Y,32),16),32),2),170,b(X,Y))'")
# roof tiles
set(UMV_TEXTURE_roof "color=c=0x6a2e22:s=128x128,format=rgb24,${grain},geq=r='r(X,Y)*(0.6+0.4*mod(Y,16)/16)':g='g(X,Y)*(0.6+0.4*mod(Y,16)/16)':b='b(X,Y)*(0.6+0.4*mod(Y,16)/16)'")

set(text "drawtext=fontfile=${UMV_FONT}:fontcolor=white:x=(w-text_w)/2")
# The maker's logo, shown while the game loads.
set(UMV_PICTURE_sorvana2 "color=c=0x101830:s=640x480,format=rgb24,geq=r='16+40*exp(-((X-320)*(X-320)+(Y-240)*(Y-240))/30000)':g='24+60*exp(-((X-320)*(X-320)+(Y-240)*(Y-240))/30000)':b='48+120*exp(-((X-320)*(X-320)+(Y-240)*(Y-240))/30000)',${text}:fontsize=72:y=170:text=SORVANA,${text}:fontsize=26:y=270:text=presents")
# The game's title, shown in the title menu.
set(UMV_PICTURE_umbrivane2 "color=c=0x201008:s=640x480,format=rgb24,geq=r='32+90*exp(-((Y-200)*(Y-200))/6000)':g='16+50*exp(-((Y-200)*(Y-200))/6000)':b='8+20*exp(-((Y-200)*(Y-200))/6000)',${text}:fontsize=80:y=150:text=UMBRIVANE,${text}:fontsize=24:y=270:text=Find the band by ear,${text}:fontsize=20:y=400:text='Enter\\: play    F1\\: help    Esc\\: quit'")

# The intro video: the engine's name grows out of a ring of light; a chime of three notes.
set(UMV_VIDEO_FRAMES "color=c=black:s=320x240:r=25,format=yuv420p,geq=lum='16+180*exp(-pow(hypot(X-160,Y-120)-8*T*T,2)/200)':cb=128:cr=128,${text}:fontsize=40:y=90:alpha='min(1,t/3)':text=TESSALINE,${text}:fontsize=16:y=150:alpha='min(1,max(0,t-3)/2)':text=3D sound")
set(UMV_VIDEO_SOUND "aevalsrc=exprs='0.3*(sin(2*PI*523.25*t)*exp(-3*t)+gte(t,1)*sin(2*PI*659.25*t)*exp(-3*(t-1))+gte(t,2)*sin(2*PI*783.99*t)*exp(-2*(t-2)))':s=44100:d=8")
