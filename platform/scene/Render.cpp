/*
 * Draws worlds, clumps and immediate 2D and 3D vertices through fixed-function OpenGL, and keeps
 * the render states that go with them. Setting a state stores it in one shared record and passes
 * it on to OpenGL at once if the engine can draw; world and clump drawing apply the record again
 * first. Each public draw call checks its arguments, reports itself to the recorder if one is set,
 * and only then issues OpenGL commands, provided a camera is in its update. Without one it still
 * answers true, so calls can be observed with no display. Immediate 3D lines take two steps:
 * Im3DTransform stores the vertices and Im3DRenderIndexedLineList draws and drops them.
 */
#include "platform/scene/Render.h"

#include "platform/scene/Camera.h"
#include "platform/scene/EngineState.h"

#include <GL/gl.h>

#include <cstring>

namespace platform::scene {
namespace {

// The values last set, held apart from OpenGL so that they can be set and read when nothing can be
// drawn. ApplyRenderStates hands over all of them except textureRaster, which
// Im2DRenderTriangleStrip binds itself.
struct States {
    Raster* textureRaster = nullptr;
    bool zTest = true;
    bool vertexAlpha = false;
    bool fog = false;
    std::uint32_t fogColour = 0xFF000000;
    std::uintptr_t fogType = kFogLinear;
    float fogDensity = 1.0f;
};

States& Current() {
    static States states;
    return states;
}

std::function<void(const DrawCall&)>& Recorder() {
    static std::function<void(const DrawCall&)> recorder;
    return recorder;
}

// The vertices waiting between Im3DTransform and the line list that draws them; empty means there
// is nothing to draw.
std::vector<Im3DVertex>& Transformed() {
    static std::vector<Im3DVertex> vertices;
    return vertices;
}

bool CanDraw() {
    Camera* camera = GetCurrentCamera();
    return detail::EngineCanDraw() && camera != nullptr && camera->InUpdate();
}

// Unpacks 0xAARRGGBB; the casts keep the low byte of each shift. 0x80FF4020 gives red 0xFF, green
// 0x40, blue 0x20 and alpha 0x80.
void Colour(std::uint32_t argb) {
    glColor4ub(static_cast<GLubyte>(argb >> 16), static_cast<GLubyte>(argb >> 8),
               static_cast<GLubyte>(argb), static_cast<GLubyte>(argb >> 24));
}

// Binds the raster's OpenGL texture, making it from the pixels when this context has none.
bool BindRaster(Raster* raster) {
    // Without pixels there is nothing to upload, so texturing goes off and the caller draws in
    // plain colour.
    if (raster == nullptr || raster->GetPixels().empty()) {
        glDisable(GL_TEXTURE_2D);
        return false;
    }
    // A texture name means something only in the context that made it, so a name stored under
    // another context number is not used and the pixels are uploaded again.
    if (raster->GlTexture() == 0 || raster->GlContextNumber() != detail::EngineContextNumber()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, raster->GetWidth(), raster->GetHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, raster->GetPixels().data());
        raster->GlTexture() = name;
        raster->GlContextNumber() = detail::EngineContextNumber();
    }
    // Needed for a texture made on an earlier call; after a fresh upload it binds the same name
    // again.
    glBindTexture(GL_TEXTURE_2D, raster->GlTexture());
    glEnable(GL_TEXTURE_2D);
    // Modulating multiplies each texel by the current colour, which is how material colour and
    // light tint a texture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return true;
}

Raster* MaterialRaster(const Material& m) {
    return m.texture.get() != nullptr ? m.texture.get()->GetRaster() : nullptr;
}

// The triangles' vertex indices grouped by material, kept with the geometry so that a frame
// allocates nothing.
template <typename Tri>
const std::vector<std::vector<std::uint32_t>>&
DrawGroups(const std::vector<Tri>& triangles, std::size_t materialCount,
           std::vector<std::vector<std::uint32_t>>* groups, std::size_t* triangleCount) {
    // There is at least one group, so geometry without materials is still drawn.
    std::size_t count = materialCount == 0 ? 1 : materialCount;
    // The group count and the triangle count are the whole test for reuse. Code that changes
    // indices or materials in place can force a rebuild by clearing groups, as an empty list never
    // matches a count of one or more.
    if (groups->size() == count && *triangleCount == triangles.size()) {
        return *groups;
    }
    groups->assign(count, {});
    for (const Tri& t : triangles) {
        // A material index out of range falls into group 0: with 2 materials, a triangle naming
        // material 5 is drawn with the first. This also keeps the index into groups within bounds.
        std::size_t group = t.material < count ? t.material : 0;
        (*groups)[group].insert((*groups)[group].end(), {t.vertex[0], t.vertex[1], t.vertex[2]});
    }
    *triangleCount = triangles.size();
    return *groups;
}

// Draws indexed triangles, one call per material, from client-side arrays.
void DrawTriangles(const std::vector<Vector3>& vertices, const std::vector<Vector2>& uvs,
                   const std::vector<Rgba>& colours,
                   const std::vector<std::vector<std::uint32_t>>& groups,
                   const std::vector<Material>& materials, RgbaReal light) {
    if (vertices.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), vertices.data());
    if (!uvs.empty()) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vector2), uvs.data());
    }
    // While the colour array is enabled, OpenGL takes each vertex's colour from it instead of the
    // constant colour set per group below.
    if (!colours.empty()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Rgba), colours.data());
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) {
            continue;
        }
        // DrawGroups made one group per material, so g is a valid index whenever materials is not
        // empty.
        Rgba c = materials.empty() ? Rgba{} : materials[g].colour;
        // Light scales red, green and blue but not alpha, so dim light does not make a material
        // more transparent. A red of 128 under light 0.5 becomes about 0.25.
        glColor4f(c.red / 255.0f * light.red, c.green / 255.0f * light.green,
                  c.blue / 255.0f * light.blue, c.alpha / 255.0f);
        bool textured =
            !uvs.empty() && !materials.empty() && BindRaster(MaterialRaster(materials[g]));
        // BindRaster is skipped when there are no coordinates or materials, so texturing is turned
        // off here as well.
        if (!textured) {
            glDisable(GL_TEXTURE_2D);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(groups[g].size()), GL_UNSIGNED_INT,
                       groups[g].data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

// The first ambient light in the world's list decides and later ones are not added. With no world
// or no such light the answer is white, which leaves material colours unchanged.
RgbaReal AmbientOf(const World* world) {
    if (world == nullptr) {
        return {};
    }
    for (const Light* light : world->GetLights()) {
        if (light->GetKind() == kLightAmbient) {
            return light->GetColour();
        }
    }
    return {};
}

void DrawAtomics(Clump* clump, RgbaReal light) {
    for (const auto& atomic : clump->GetAtomics()) {
        const Geometry* g = atomic->GetGeometry();
        if ((atomic->GetFlags() & kAtomicRender) == 0 || g == nullptr) {
            continue;
        }
        Matrix m = atomic->GetFrame() != nullptr ? atomic->GetFrame()->GetWorldMatrix() : Matrix{};
        // OpenGL reads the array column by column, so right, up, at and pos become the four
        // columns. That gives the same x * right + y * up + z * at + pos as TransformPoint.
        const GLfloat gl[16] = {m.right.x, m.right.y, m.right.z, 0.0f,   m.up.x, m.up.y,
                                m.up.z,    0.0f,      m.at.x,    m.at.y, m.at.z, 0.0f,
                                m.pos.x,   m.pos.y,   m.pos.z,   1.0f};
        glPushMatrix();
        glMultMatrixf(gl);
        const auto& groups =
            DrawGroups(g->triangles, g->materials.size(), &g->drawGroups, &g->drawGroupsTriangles);
        DrawTriangles(g->vertices, g->texCoords, g->colours, groups, g->materials, light);
        glPopMatrix();
    }
}

} // namespace

namespace detail {

void RecordDraw(const DrawCall& call) {
    // Calling an empty std::function throws, hence the test.
    if (Recorder()) {
        Recorder()(call);
    }
}

// Lets the draw functions skip copying vertices into a DrawCall when nobody listens.
bool Recording() {
    return static_cast<bool>(Recorder());
}

void ApplyRenderStates() {
    if (!EngineCanDraw()) {
        return;
    }
    const States& s = Current();
    if (s.zTest) {
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a surface drawn again at the same depth pass the test.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (s.vertexAlpha) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (s.fog) {
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
    }
    // The last branch covers kFogLinear, the only other value SetRenderState lets in.
    GLint mode = s.fogType == kFogExponential    ? GL_EXP
                 : s.fogType == kFogExponential2 ? GL_EXP2
                                                 : GL_LINEAR;
    glFogi(GL_FOG_MODE, mode);
    const GLfloat colour[4] = {((s.fogColour >> 16) & 0xFF) / 255.0f,
                               ((s.fogColour >> 8) & 0xFF) / 255.0f, (s.fogColour & 0xFF) / 255.0f,
                               ((s.fogColour >> 24) & 0xFF) / 255.0f};
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, s.fogDensity);
}

} // namespace detail

bool SetRenderState(RenderState state, std::uintptr_t value) {
    States& s = Current();
    switch (state) {
    case RenderState::TextureRaster:
        // Only the pointer is kept, so the raster must outlive its time as the current state.
        s.textureRaster = reinterpret_cast<Raster*>(value);
        break;
    case RenderState::ZTestEnable:
        s.zTest = value != 0;
        break;
    case RenderState::VertexAlphaEnable:
        s.vertexAlpha = value != 0;
        break;
    case RenderState::FogEnable:
        s.fog = value != 0;
        break;
    case RenderState::FogColour:
        s.fogColour = static_cast<std::uint32_t>(value);
        break;
    case RenderState::FogType:
        // Refused values return before the state is stored, recorded or applied.
        if (value != kFogLinear && value != kFogExponential && value != kFogExponential2) {
            return false;
        }
        s.fogType = value;
        break;
    case RenderState::FogDensity:
        if (value == 0) {
            return false;
        }
        // For this state the value is the address of a float. The number is copied now, so the
        // caller's variable may go away after the call.
        std::memcpy(&s.fogDensity, reinterpret_cast<const void*>(value), sizeof(float));
        break;
    }
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::RenderState;
        call.state = state;
        call.value = value;
        detail::RecordDraw(call);
    }
    detail::ApplyRenderStates();
    return true;
}

std::uintptr_t GetRenderState(RenderState state) {
    const States& s = Current();
    switch (state) {
    case RenderState::TextureRaster:
        return reinterpret_cast<std::uintptr_t>(s.textureRaster);
    case RenderState::ZTestEnable:
        return s.zTest ? 1 : 0;
    case RenderState::VertexAlphaEnable:
        return s.vertexAlpha ? 1 : 0;
    case RenderState::FogEnable:
        return s.fog ? 1 : 0;
    case RenderState::FogColour:
        return s.fogColour;
    case RenderState::FogType:
        return s.fogType;
    case RenderState::FogDensity:
        // Answers the address of the stored density, in the form SetRenderState takes; a later
        // change shows through the same pointer.
        return reinterpret_cast<std::uintptr_t>(&s.fogDensity);
    }
    return 0;
}

// Zero is the near end of the depth range that Im2DRenderTriangleStrip sets up.
float Im2DGetNearScreenZ() {
    return 0.0f;
}

bool Im2DRenderTriangleStrip(const Im2DVertex* vertices, int count) {
    if (vertices == nullptr || count < 3) {
        return false;
    }
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::Im2DStrip;
        call.vertices2D.assign(vertices, vertices + count);
        call.value = reinterpret_cast<std::uintptr_t>(Current().textureRaster);
        detail::RecordDraw(call);
    }
    if (!CanDraw()) {
        return true;
    }
    const Raster* target = GetCurrentCamera()->GetRaster();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Screen pixels with y down; a vertex's screen depth becomes its window depth.
    glOrtho(0.0, target->GetWidth(), target->GetHeight(), 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Screen vertices carry no fog here: the game draws them at the near plane, before the fog
    // starts.
    glDisable(GL_FOG);
    BindRaster(Current().textureRaster);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < count; ++i) {
        const Im2DVertex& v = vertices[i];
        Colour(v.argb);
        glTexCoord2f(v.u, v.v);
        // The projection looks down negative z with near 0 and far 1, so the sign is flipped:
        // screenZ 0.25 is drawn at z -0.25 and gets window depth 0.25.
        glVertex3f(v.x, v.y, -v.screenZ);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Brings back fog, if it is enabled, after it was switched off above.
    detail::ApplyRenderStates();
    return true;
}

// Replaces any vertices still waiting; refused arguments leave them as they were. Positions are
// stored in world space, so the line list needs no model matrix.
bool Im3DTransform(const Im3DVertex* vertices, int count, const Matrix* modelToWorld) {
    if (vertices == nullptr || count <= 0) {
        return false;
    }
    auto& out = Transformed();
    out.assign(vertices, vertices + count);
    if (modelToWorld != nullptr) {
        for (Im3DVertex& v : out) {
            v.pos = TransformPoint(v.pos, *modelToWorld);
        }
    }
    return true;
}

bool Im3DRenderIndexedLineList(const std::uint16_t* indices, int count) {
    auto& vertices = Transformed();
    if (indices == nullptr || count < 2 || vertices.empty()) {
        return false;
    }
    // Every index is checked before anything is recorded or drawn, so a bad one leaves no partial
    // output and the stored vertices stay.
    for (int i = 0; i < count; ++i) {
        if (indices[i] >= vertices.size()) {
            return false;
        }
    }
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::Im3DLines;
        call.vertices3D = vertices;
        call.indices.assign(indices, indices + count);
        detail::RecordDraw(call);
    }
    if (CanDraw()) {
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_LINES);
        // Indices are taken in pairs and an odd last one is ignored: 5 indices draw 2 lines.
        for (int i = 0; i + 1 < count; i += 2) {
            for (int k = 0; k < 2; ++k) {
                const Im3DVertex& v = vertices[indices[i + k]];
                Colour(v.argb);
                glVertex3f(v.pos.x, v.pos.y, v.pos.z);
            }
        }
        glEnd();
    }
    // One transform serves one line list; another call without a new Im3DTransform answers false.
    vertices.clear();
    return true;
}

bool RenderWorld(World* world) {
    if (world == nullptr) {
        return false;
    }
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::World;
        call.object = world;
        detail::RecordDraw(call);
    }
    if (!CanDraw()) {
        return true;
    }
    detail::ApplyRenderStates();
    // Sectors are drawn with no matrix of their own and with white light; the ambient light goes
    // to the clumps only.
    for (const auto& sector : world->sectors) {
        const auto& groups = DrawGroups(sector->polygons, world->materials.size(),
                                        &sector->drawGroups, &sector->drawGroupsTriangles);
        DrawTriangles(sector->vertices, sector->texCoords, sector->colours, groups,
                      world->materials, RgbaReal{});
    }
    RgbaReal ambient = AmbientOf(world);
    for (Clump* clump : world->GetClumps()) {
        // Calling DrawAtomics rather than RenderClump keeps the recording to a single World entry.
        DrawAtomics(clump, ambient);
    }
    return true;
}

bool RenderClump(Clump* clump) {
    if (clump == nullptr) {
        return false;
    }
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::Clump;
        call.object = clump;
        detail::RecordDraw(call);
    }
    if (CanDraw()) {
        detail::ApplyRenderStates();
        DrawAtomics(clump, AmbientOf(clump->GetWorld()));
    }
    return true;
}

// An empty function ends the recording.
void SetDrawRecorder(std::function<void(const DrawCall&)> recorder) {
    Recorder() = std::move(recorder);
}

} // namespace platform::scene
