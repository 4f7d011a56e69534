#pragma once
// CTLORVBufferHost: what the HRTF and paired-reverb buffers and their pair voices need of their
// 3D engine, and no more: the output engine their rings belong to, the rendering parameters, the
// source count, the renderer pool and the listener. The HRTF 3D engine is one; a test can stand
// in a small host of its own.
//
// Threads: as the HRTF 3D engine states for each operation (the rendering parameters do not
// change once buffers exist; the source count is atomic; renderers are taken on the caller's
// thread and given back on either).

class COrvRender;
class CTessaline;
class CTL3DListener;

class CTLORVBufferHost {
public:
    virtual ~CTLORVBufferHost() = default;

    // The output engine that makes and owns the buffers' rings.
    virtual CTessaline* GetEngine() = 0;
    // Frames per rendered block, bytes of a ring, and the rate in Hz of the rings.
    virtual int GetBlockSize() = 0;
    virtual int GetOutputBufferSize() = 0;
    virtual int GetSampleRate() = 0;
    // The source count, plus or minus one: a buffer counts itself while it exists.
    virtual void AddSource() = 0;
    virtual void RemoveSource() = 0;
    // The listener the buffers place their sources against; null when there is none.
    virtual CTL3DListener* GetListener() = 0;
    // A new renderer from the pool, or null when the pool made none; a pool that cannot make
    // its database throws COrvRenderException.
    virtual COrvRender* TakeRenderer() = 0;
    // Gives a renderer back to the pool; one the pool does not hold is ignored.
    virtual void GiveBackRenderer(COrvRender* renderer) = 0;
};
