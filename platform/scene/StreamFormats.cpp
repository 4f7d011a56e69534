// The bodies of the kit's chunks. Every reader parses from the chunk's bytes held in memory, so
// a damaged size can never make it read outside them, and it builds its object completely before
// handing it out.
//
// clump (0x10):    struct {atomic count, frame count}; frame list (0x0E) {struct {per frame: 12
//                  floats right, up, at, pos; parent index, -1 for frame 0 only, else lower than
//                  the frame's own}}; per atomic an atomic chunk (0x14) {struct {frame index,
//                  flags}; geometry (0x0F)}; extension (0x03) {one chunk per extension, type =
//                  the extension's id, body = its bytes}.
// geometry (0x0F): struct {flags (1 normals, 2 texture coordinates, 4 colours), vertex count,
//                  triangle count, material count; vertices, normals, coordinates, colours;
//                  triangles (3 vertex indices, material index as 16 bits, 16 bits zero);
//                  materials (colour, texture name)}.
// world (0x0B):    struct {origin, box sup, box inf, material count, materials, sector count};
//                  per sector a sector chunk (0x09) {struct {flags (2 coordinates, 4 colours),
//                  vertex count, polygon count; vertices, coordinates, colours; polygons as
//                  triangles}}.
// textures (0x16): struct {count}; per texture a texture chunk (0x06) {struct {name, mask
//                  name, width, height, RGBA pixels, rows from the top}}.
// spline (0x0C):   struct {type, point count, points}.
// Strings are a 32-bit length and that many bytes; colours four bytes red, green, blue, alpha.

#include "platform/scene/ByteCodec.h"
#include "platform/scene/Clump.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Stream.h"
#include "platform/scene/World.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace platform::scene {
namespace {

using detail::ByteReader;
using detail::ByteWriter;

// These bits are stored in the files, so changing a value changes the format.
constexpr std::uint32_t kHasNormals = 0x1;
constexpr std::uint32_t kHasTexCoords = 0x2;
constexpr std::uint32_t kHasColours = 0x4;
// The largest texture a dictionary may hold, in pixels per side.
constexpr std::uint32_t kMaxTextureSide = 4096;

// Reads a whole chunk body from the stream into memory; false when the stream has fewer bytes.
bool ReadBody(Stream* stream, std::uint32_t sizeBytes, std::vector<std::uint8_t>* body) {
    // The size is checked before the buffer is allocated, so a damaged header cannot ask for more
    // memory than the stream has bytes or the cap allows.
    if (stream == nullptr || sizeBytes > kMaxChunkBytes || sizeBytes > stream->Remaining()) {
        return false;
    }
    body->resize(sizeBytes);
    return stream->Read(body->data(), sizeBytes) == sizeBytes;
}

// The size comes first in a chunk, so the body must be complete in memory before this is called. A
// failed header write stops before the body.
bool WriteChunk(Stream* stream, std::uint32_t type, const std::vector<std::uint8_t>& body) {
    return stream != nullptr &&
           stream->WriteChunkHeader(type, static_cast<std::uint32_t>(body.size())) &&
           stream->Write(body.data(), body.size());
}

// Only the colour and the texture's name are stored; the texture itself is looked up again by
// ReadMaterials.
void WriteMaterials(ByteWriter* w, const std::vector<Material>& materials) {
    for (const Material& m : materials) {
        w->Colour(m.colour);
        w->String(m.textureName);
    }
}

bool ReadMaterials(ByteReader* r, std::uint32_t count, std::vector<Material>* out) {
    // Each material takes at least its colour and the length of its name.
    if (!r->Has(count, 8)) {
        return false;
    }
    out->resize(count);
    for (Material& m : *out) {
        m.colour = r->Colour();
        m.textureName = r->String();
        // Checked for each material, so that a name cut off by the end of the data is not looked
        // up as a texture.
        if (!r->Ok()) {
            return false;
        }
        // An empty name means a material without a texture. The result of the lookup is not
        // tested, so a texture that cannot be found does not make the material list malformed.
        if (!m.textureName.empty()) {
            m.texture = TextureRef::Adopt(ReadTexture(m.textureName, ""));
        }
    }
    return r->Ok();
}

void WriteTexCoords(ByteWriter* w, const std::vector<Vector2>& uvs) {
    for (Vector2 uv : uvs) {
        w->F32(uv.x);
        w->F32(uv.y);
    }
}

// Reads the arrays in the order the writers put them: positions, normals, coordinates, colours. An
// array whose flag is not set takes no bytes and is left as it was passed in.
bool ReadVertexArrays(ByteReader* r, std::uint32_t flags, std::uint32_t count,
                      std::vector<Vector3>* vertices, std::vector<Vector3>* normals,
                      std::vector<Vector2>* uvs, std::vector<Rgba>* colours) {
    // With coordinates and colours but no normals a vertex takes 12 + 8 + 4 = 24 bytes, so 100
    // vertices need 2400 bytes. This is settled before any array is resized to a count taken from
    // the file.
    std::uint64_t perVertex = 12 + ((flags & kHasNormals) != 0 ? 12 : 0) +
                              ((flags & kHasTexCoords) != 0 ? 8 : 0) +
                              ((flags & kHasColours) != 0 ? 4 : 0);
    if (!r->Has(count, perVertex)) {
        return false;
    }
    vertices->resize(count);
    for (Vector3& v : *vertices) {
        v = r->Vec3();
        // The spatial index sorts by coordinates; a value that is not a number cannot be sorted.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return false;
        }
    }
    // A caller that passes null for the normals must clear their flag too. Otherwise their bytes
    // would stay unread and be taken for the arrays that follow; ParseWorld clears it for this
    // reason.
    if ((flags & kHasNormals) != 0 && normals != nullptr) {
        normals->resize(count);
        for (Vector3& n : *normals) {
            n = r->Vec3();
        }
    }
    if ((flags & kHasTexCoords) != 0) {
        uvs->resize(count);
        for (Vector2& uv : *uvs) {
            uv.x = r->F32();
            uv.y = r->F32();
        }
    }
    if ((flags & kHasColours) != 0) {
        colours->resize(count);
        for (Rgba& c : *colours) {
            c = r->Colour();
        }
    }
    return r->Ok();
}

// Serves both the triangles of a geometry and the polygons of a sector. Each takes 16 bytes: three
// 4-byte vertex indices, a 2-byte material index and 2 bytes of zero.
template <typename Tri> void WriteTriangles(ByteWriter* w, const std::vector<Tri>& triangles) {
    for (const Tri& t : triangles) {
        w->U32(t.vertex[0]);
        w->U32(t.vertex[1]);
        w->U32(t.vertex[2]);
        w->U16(t.material);
        w->U16(0);
    }
}

template <typename Tri>
bool ReadTriangles(ByteReader* r, std::uint32_t count, std::vector<Tri>* out) {
    if (!r->Has(count, 16)) {
        return false;
    }
    out->resize(count);
    for (Tri& t : *out) {
        t.vertex[0] = r->U32();
        t.vertex[1] = r->U32();
        t.vertex[2] = r->U32();
        t.material = r->U16();
        // The last two bytes are read only to reach the next triangle; their value is ignored.
        r->U16();
    }
    // The indices are not compared with the vertex and material counts here. Both callers run
    // IsValid on the finished object before they accept it.
    return r->Ok();
}

// Builds what goes inside a geometry chunk; WriteClump adds the chunk's own header. Only the
// vertex count is stored for the per-vertex arrays, so normals, coordinates and colours must each
// be empty or exactly as long as the vertices, or the reader would lose its place.
std::vector<std::uint8_t> GeometryBody(const Geometry& g) {
    ByteWriter s;
    std::uint32_t flags = (!g.normals.empty() ? kHasNormals : 0) |
                          (!g.texCoords.empty() ? kHasTexCoords : 0) |
                          (!g.colours.empty() ? kHasColours : 0);
    s.U32(flags);
    s.U32(static_cast<std::uint32_t>(g.vertices.size()));
    s.U32(static_cast<std::uint32_t>(g.triangles.size()));
    s.U32(static_cast<std::uint32_t>(g.materials.size()));
    for (Vector3 v : g.vertices) {
        s.Vec3(v);
    }
    for (Vector3 n : g.normals) {
        s.Vec3(n);
    }
    WriteTexCoords(&s, g.texCoords);
    for (Rgba c : g.colours) {
        s.Colour(c);
    }
    WriteTriangles(&s, g.triangles);
    WriteMaterials(&s, g.materials);
    // The fields go into their own writer first because the struct chunk's header needs their
    // final size.
    ByteWriter body;
    body.Chunk(kChunkStruct, s.bytes);
    return body.bytes;
}

// The reader is taken by value: parsing moves this copy along the bytes and leaves the caller's
// reader where it was.
std::shared_ptr<Geometry> ParseGeometry(ByteReader body) {
    ByteReader s;
    if (!body.Chunk(kChunkStruct, &s)) {
        return nullptr;
    }
    auto g = std::make_shared<Geometry>();
    std::uint32_t flags = s.U32();
    std::uint32_t vertexCount = s.U32();
    std::uint32_t triangleCount = s.U32();
    std::uint32_t materialCount = s.U32();
    // The order of these tests is the order of the data, since each reader starts where the one
    // before it stopped. Both AtEnd tests refuse spare bytes, in the struct and after it, and
    // IsValid comes last because it needs the complete geometry.
    if (!s.Ok() ||
        !ReadVertexArrays(&s, flags, vertexCount, &g->vertices, &g->normals, &g->texCoords,
                          &g->colours) ||
        !ReadTriangles(&s, triangleCount, &g->triangles) ||
        !ReadMaterials(&s, materialCount, &g->materials) || !s.AtEnd() || !body.AtEnd() ||
        !g->IsValid()) {
        return nullptr;
    }
    return g;
}

// Copies plug-in extension bytes from the extension chunk into the clump through the
// registered read callbacks; chunks of unknown extensions are skipped.
bool ReadExtensions(ByteReader extension, Clump* clump) {
    while (extension.Remaining() > 0) {
        std::uint32_t id = 0;
        ByteReader chunk;
        if (!extension.AnyChunk(&id, &chunk)) {
            return false;
        }
        // The loop does not stop at a match. An extension without a read callback, or without data
        // in this clump, is passed over and its chunk still counts as well formed.
        for (const auto& plugin : detail::ClumpPlugins()) {
            if (plugin.id != id || plugin.read == nullptr ||
                clump->PluginData(plugin.offset) == nullptr) {
                continue;
            }
            // The callback sees only its own chunk's bytes.
            std::vector<std::uint8_t> bytes(chunk.Remaining());
            for (auto& b : bytes) {
                b = chunk.U8();
            }
            // The stream borrows the vector's bytes, so it is closed before the vector goes out of
            // scope. A callback may leave bytes unread without harm, since the outer reader has
            // already moved past the whole chunk.
            Stream* sub = Stream::OpenMemory(bytes.data(), bytes.size());
            plugin.read(sub, static_cast<int>(bytes.size()), clump, plugin.offset,
                        plugin.sizeBytes);
            Stream::Close(sub);
        }
    }
    return true;
}

// Adds the extension chunk even when no extension has anything to store, because ParseClump
// requires one at the end of every clump.
bool WriteExtensions(const Clump& clump, ByteWriter* out) {
    ByteWriter extension;
    for (const auto& plugin : detail::ClumpPlugins()) {
        if (plugin.write == nullptr || plugin.size == nullptr ||
            clump.PluginData(plugin.offset) == nullptr) {
            continue;
        }
        int size = plugin.size(&clump, plugin.offset, plugin.sizeBytes);
        // An extension that announces no bytes gets no chunk, so its read callback will not be
        // called when the clump is loaded.
        if (size <= 0) {
            continue;
        }
        std::vector<std::uint8_t> bytes;
        Stream* sub = Stream::OpenMemoryWrite(&bytes);
        plugin.write(sub, size, &clump, plugin.offset, plugin.sizeBytes);
        Stream::Close(sub);
        // The chunk's header carries the size the extension announced; a callback that wrote
        // another amount would corrupt every chunk after it.
        if (bytes.size() != static_cast<std::size_t>(size)) {
            return false;
        }
        extension.Chunk(plugin.id, bytes);
    }
    out->Chunk(kChunkExtension, extension.bytes);
    return true;
}

// Fills the frames of the clump from the frame list; frame 0 is the clump's own.
bool ReadFrames(ByteReader list, std::uint32_t frameCount, Clump* clump,
                std::vector<Frame*>* frames) {
    ByteReader s;
    // A clump needs at least frame 0, which is its own. A frame takes 52 bytes: 12 floats are 48,
    // and the parent index is 4.
    if (frameCount == 0 || !list.Chunk(kChunkStruct, &s) || !s.Has(frameCount, 52)) {
        return false;
    }
    std::vector<std::uint32_t> depths;
    depths.reserve(frameCount);
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        Matrix m;
        m.right = s.Vec3();
        m.up = s.Vec3();
        m.at = s.Vec3();
        m.pos = s.Vec3();
        std::int32_t parent = s.I32();
        // A parent must come before its child: frame 3 may name 0, 1 or 2. This rules out cycles
        // and guarantees that the parent's frame and depth are already in the vectors when they
        // are looked up below. The sign is tested before the conversion to unsigned.
        if (i == 0 ? parent != -1 : (parent < 0 || static_cast<std::uint32_t>(parent) >= i)) {
            return false;
        }
        // A depth is the parent's plus one, so no walk up the tree is needed. A frame at depth 256
        // is accepted and one at 257 is refused.
        depths.push_back(i == 0 ? 0 : depths[static_cast<std::size_t>(parent)] + 1);
        if (depths.back() > kMaxFrameDepth) {
            return false;
        }
        // All checks of this frame are done before it is created, and it is hung below its parent
        // at once, so a refusal of a later frame leaves no frame loose.
        Frame* frame = i == 0 ? clump->GetFrame() : new Frame;
        if (i > 0) {
            (*frames)[static_cast<std::size_t>(parent)]->AddChild(frame);
        }
        frame->GetMatrix() = m;
        frames->push_back(frame);
    }
    return s.AtEnd() && list.AtEnd();
}

// The chunks are expected in a fixed order: struct, frame list, atomics, extension. The clump
// stays in a unique_ptr until the end, so every early return destroys what was built so far.
Clump* ParseClump(ByteReader body) {
    ByteReader s;
    ByteReader list;
    if (!body.Chunk(kChunkStruct, &s)) {
        return nullptr;
    }
    std::uint32_t atomicCount = s.U32();
    std::uint32_t frameCount = s.U32();
    // Every frame takes 52 bytes and every atomic at least two chunk headers.
    if (!s.AtEnd() || !body.Has(frameCount, 52) || !body.Has(atomicCount, 2 * kChunkHeaderBytes) ||
        !body.Chunk(kChunkFrameList, &list)) {
        return nullptr;
    }
    auto clump = std::make_unique<Clump>();
    std::vector<Frame*> frames;
    // The count was bounded by the body's size above, so this cannot reserve more than the data
    // could justify.
    frames.reserve(frameCount);
    if (!ReadFrames(list, frameCount, clump.get(), &frames)) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < atomicCount; ++i) {
        ByteReader atomicBody;
        ByteReader as;
        ByteReader geometryBody;
        if (!body.Chunk(kChunkAtomic, &atomicBody) || !atomicBody.Chunk(kChunkStruct, &as)) {
            return nullptr;
        }
        std::uint32_t frameIndex = as.U32();
        std::uint32_t flags = as.U32();
        // ReadFrames has filled exactly frameCount entries, so this comparison is enough to make
        // the lookup in frames valid.
        if (!as.AtEnd() || frameIndex >= frameCount ||
            !atomicBody.Chunk(kChunkGeometry, &geometryBody) || !atomicBody.AtEnd()) {
            return nullptr;
        }
        // Each atomic gets a geometry of its own. Atomics that shared one when the clump was
        // written no longer share it after loading.
        std::shared_ptr<Geometry> geometry = ParseGeometry(geometryBody);
        if (!geometry) {
            return nullptr;
        }
        // Created only after everything that can be refused has been read, so no return lies
        // between new and AddAtomic, which hands the atomic to the clump.
        auto* atomic = new Atomic(std::move(geometry));
        atomic->SetFrame(frames[frameIndex]);
        atomic->SetFlags(flags);
        clump->AddAtomic(atomic);
    }
    ByteReader extension;
    // Extensions come last, so their callbacks see a clump that already has its frames and
    // atomics. Trailing bytes are refused before any callback runs.
    if (!body.Chunk(kChunkExtension, &extension) || !body.AtEnd() ||
        !ReadExtensions(extension, clump.get())) {
        return nullptr;
    }
    return clump.release();
}

// The materials stand in the world's struct, ahead of the sectors, because each sector's polygons
// are validated against the number of materials.
World* ParseWorld(ByteReader body) {
    ByteReader s;
    if (!body.Chunk(kChunkStruct, &s)) {
        return nullptr;
    }
    auto world = std::make_unique<World>();
    world->origin = s.Vec3();
    world->bbox.sup = s.Vec3();
    world->bbox.inf = s.Vec3();
    std::uint32_t materialCount = s.U32();
    // The count is used only once the reader is known to have delivered all the fields before it.
    if (!s.Ok() || !ReadMaterials(&s, materialCount, &world->materials)) {
        return nullptr;
    }
    std::uint32_t sectorCount = s.U32();
    // A sector holds at least its own header and that of its struct, 24 bytes, so a count of 1000
    // needs 24000 bytes to follow.
    if (!s.AtEnd() || !body.Has(sectorCount, 2 * kChunkHeaderBytes)) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < sectorCount; ++i) {
        ByteReader sectorBody;
        ByteReader ss;
        if (!body.Chunk(kChunkSector, &sectorBody) || !sectorBody.Chunk(kChunkStruct, &ss)) {
            return nullptr;
        }
        auto sector = std::make_unique<WorldSector>();
        std::uint32_t flags = ss.U32();
        std::uint32_t vertexCount = ss.U32();
        std::uint32_t polygonCount = ss.U32();
        // Sectors have no normals, so that flag is masked out and the null passed for them is
        // never needed.
        if (!ss.Ok() ||
            !ReadVertexArrays(&ss, flags & ~kHasNormals, vertexCount, &sector->vertices, nullptr,
                              &sector->texCoords, &sector->colours) ||
            !ReadTriangles(&ss, polygonCount, &sector->polygons) || !ss.AtEnd() ||
            !sectorBody.AtEnd() || !sector->IsValid(world->materials.size())) {
            return nullptr;
        }
        world->sectors.push_back(std::move(sector));
    }
    if (!body.AtEnd()) {
        return nullptr;
    }
    // The stored box is kept as written: the world's own box may be larger than its triangles.
    BBox stored = world->bbox;
    // Called once, after the last sector is in, so that it works on the complete geometry.
    world->GeometryChanged();
    world->bbox = stored;
    return world.release();
}

// Builds the dictionary one texture at a time and hands it out only if the body ends exactly after
// the last one; a single bad texture refuses them all.
TexDictionary* ParseTexDictionary(ByteReader body) {
    ByteReader s;
    if (!body.Chunk(kChunkStruct, &s)) {
        return nullptr;
    }
    std::uint32_t count = s.U32();
    if (!s.AtEnd() || !body.Has(count, 2 * kChunkHeaderBytes)) {
        return nullptr;
    }
    auto dictionary = std::make_unique<TexDictionary>();
    for (std::uint32_t i = 0; i < count; ++i) {
        ByteReader textureBody;
        ByteReader ts;
        if (!body.Chunk(kChunkTexture, &textureBody) || !textureBody.Chunk(kChunkStruct, &ts)) {
            return nullptr;
        }
        std::string name = ts.String();
        std::string mask = ts.String();
        std::uint32_t width = ts.U32();
        std::uint32_t height = ts.U32();
        // The sides are limited first and then multiplied in 64 bits. The largest texture has 4096
        // x 4096 pixels of 4 bytes, which is 64 MiB, and those bytes must be present before the
        // image is allocated.
        if (!ts.Ok() || width > kMaxTextureSide || height > kMaxTextureSide ||
            !ts.Has(static_cast<std::uint64_t>(width) * height, 4)) {
            return nullptr;
        }
        Image image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (auto& b : image.pixels) {
            b = ts.U8();
        }
        // The pixels must end the struct exactly; left-over bytes would mean that width and height
        // do not match the data.
        if (!ts.AtEnd() || !textureBody.AtEnd()) {
            return nullptr;
        }
        Texture* texture = Texture::Create(Raster::FromImage(image));
        texture->SetName(name);
        texture->SetMaskName(mask);
        dictionary->Add(texture);
        // Must follow Add: this gives up the hold taken by Create, and the code counts on the
        // dictionary keeping one of its own.
        DestroyTexture(texture);
    }
    return body.AtEnd() ? dictionary.release() : nullptr;
}

} // namespace

// The parser works on views into the local buffer, which is gone after the return, so everything
// the clump keeps has to be copied out of it. The stream ends up behind the body even when the
// parser refuses it.
Clump* ReadClump(Stream* stream, std::uint32_t sizeBytes) {
    std::vector<std::uint8_t> body;
    if (!ReadBody(stream, sizeBytes, &body)) {
        return nullptr;
    }
    return ParseClump(ByteReader(body.data(), body.size()));
}

// The whole clump is assembled in memory before the stream is touched, so an extension that fails
// leaves nothing half written. Each level is built in its own writer and then wrapped, because a
// header carries the size of what follows it.
bool WriteClump(const Clump& clump, Stream* stream) {
    // Frames in hierarchy order, so that every parent comes before its children.
    std::vector<std::int32_t> parents;
    const std::vector<const Frame*> frames = Frame::HierarchyOrder(clump.GetFrame(), &parents);
    // The places of the frames, for the atomics that name theirs.
    std::unordered_map<const Frame*, std::int32_t> indexes;
    // The map spares a search through all frames for each atomic; without atomics it would not be
    // used.
    if (!clump.GetAtomics().empty()) {
        indexes.reserve(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            indexes.emplace(frames[i], static_cast<std::int32_t>(i));
        }
    }
    auto indexOf = [&indexes](const Frame* f) -> std::int32_t {
        auto it = indexes.find(f);
        // An atomic whose frame is not in the clump's hierarchy is written as attached to frame 0,
        // the clump's own, since the reader refuses an index out of range.
        return it != indexes.end() ? it->second : 0;
    };
    ByteWriter body;
    ByteWriter s;
    s.U32(static_cast<std::uint32_t>(clump.GetAtomics().size()));
    s.U32(static_cast<std::uint32_t>(frames.size()));
    body.Chunk(kChunkStruct, s.bytes);
    ByteWriter list;
    // Vectors and parent index must keep the order in which ReadFrames takes them. parents runs
    // parallel to frames, so parents[i] is the place of the parent of frames[i].
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Matrix& m = frames[i]->GetMatrix();
        list.Vec3(m.right);
        list.Vec3(m.up);
        list.Vec3(m.at);
        list.Vec3(m.pos);
        list.I32(parents[i]);
    }
    ByteWriter listBody;
    listBody.Chunk(kChunkStruct, list.bytes);
    body.Chunk(kChunkFrameList, listBody.bytes);
    for (const auto& atomic : clump.GetAtomics()) {
        ByteWriter atomicBody;
        ByteWriter as;
        as.U32(static_cast<std::uint32_t>(indexOf(atomic->GetFrame())));
        as.U32(atomic->GetFlags());
        atomicBody.Chunk(kChunkStruct, as.bytes);
        // The reader demands a geometry chunk in every atomic, so one without a geometry is
        // written with an empty one: no flags and four zero counts.
        static const Geometry kEmpty;
        atomicBody.Chunk(
            kChunkGeometry,
            GeometryBody(atomic->GetGeometry() != nullptr ? *atomic->GetGeometry() : kEmpty));
        body.Chunk(kChunkAtomic, atomicBody.bytes);
    }
    if (!WriteExtensions(clump, &body)) {
        return false;
    }
    // A clump with one frame, no atomics and no extension data has a body of 108 bytes: 20 for the
    // struct, 76 for the frame list and 12 for the empty extension chunk.
    return WriteChunk(stream, kChunkClump, body.bytes);
}

// As with a clump, the stream must stand at the body and sizeBytes must come from its header; a
// size beyond the cap or the stream's end reads nothing.
World* ReadWorld(Stream* stream, std::uint32_t sizeBytes) {
    std::vector<std::uint8_t> body;
    if (!ReadBody(stream, sizeBytes, &body)) {
        return nullptr;
    }
    return ParseWorld(ByteReader(body.data(), body.size()));
}

// The box is written as it stands and is not computed from the sectors; ParseWorld restores it the
// same way.
bool WriteWorld(const World& world, Stream* stream) {
    ByteWriter body;
    ByteWriter s;
    s.Vec3(world.origin);
    s.Vec3(world.bbox.sup);
    s.Vec3(world.bbox.inf);
    s.U32(static_cast<std::uint32_t>(world.materials.size()));
    // The materials are of varying length and sit between two counts, so the sector count can only
    // be found by reading through them.
    WriteMaterials(&s, world.materials);
    s.U32(static_cast<std::uint32_t>(world.sectors.size()));
    body.Chunk(kChunkStruct, s.bytes);
    for (const auto& sector : world.sectors) {
        ByteWriter ss;
        // The flags follow from which arrays have entries. As in a geometry, an array that is
        // present must have one entry for each vertex.
        ss.U32((!sector->texCoords.empty() ? kHasTexCoords : 0) |
               (!sector->colours.empty() ? kHasColours : 0));
        ss.U32(static_cast<std::uint32_t>(sector->vertices.size()));
        ss.U32(static_cast<std::uint32_t>(sector->polygons.size()));
        for (Vector3 v : sector->vertices) {
            ss.Vec3(v);
        }
        WriteTexCoords(&ss, sector->texCoords);
        for (Rgba c : sector->colours) {
            ss.Colour(c);
        }
        WriteTriangles(&ss, sector->polygons);
        ByteWriter sectorBody;
        sectorBody.Chunk(kChunkStruct, ss.bytes);
        body.Chunk(kChunkSector, sectorBody.bytes);
    }
    return WriteChunk(stream, kChunkWorld, body.bytes);
}

TexDictionary* ReadTexDictionary(Stream* stream, std::uint32_t sizeBytes) {
    std::vector<std::uint8_t> body;
    if (!ReadBody(stream, sizeBytes, &body)) {
        return nullptr;
    }
    return ParseTexDictionary(ByteReader(body.data(), body.size()));
}

// Every texture needs a raster here, as its size and pixels are taken from it directly. The pixels
// must fill width x height x 4 bytes, for example 16 for a 2 x 2 texture, because the reader works
// out their number from the two sides.
bool WriteTexDictionary(const TexDictionary& dictionary, Stream* stream) {
    ByteWriter body;
    ByteWriter s;
    s.U32(static_cast<std::uint32_t>(dictionary.GetTextures().size()));
    body.Chunk(kChunkStruct, s.bytes);
    for (const Texture* texture : dictionary.GetTextures()) {
        const Raster* raster = texture->GetRaster();
        ByteWriter ts;
        ts.String(texture->GetName());
        ts.String(texture->GetMaskName());
        ts.U32(static_cast<std::uint32_t>(raster->GetWidth()));
        ts.U32(static_cast<std::uint32_t>(raster->GetHeight()));
        ts.Bytes(raster->GetPixels().data(), raster->GetPixels().size());
        ByteWriter textureBody;
        textureBody.Chunk(kChunkStruct, ts.bytes);
        body.Chunk(kChunkTexture, textureBody.bytes);
    }
    return WriteChunk(stream, kChunkTexDictionary, body.bytes);
}

// FindChunk stops at the first chunk of the type whatever its version, so the version is tested
// here. A clump of another version ends the search; later ones in the stream are not tried.
Clump* ReadClumpFromStream(Stream* stream) {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    if (stream == nullptr || !stream->FindChunk(kChunkClump, &size, &version) ||
        version != kStreamVersion) {
        return nullptr;
    }
    return ReadClump(stream, size);
}

// Other top-level chunks ahead of the world are skipped, so a file may hold, say, a texture
// dictionary before it.
World* ReadWorldFromStream(Stream* stream) {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    if (stream == nullptr || !stream->FindChunk(kChunkWorld, &size, &version) ||
        version != kStreamVersion) {
        return nullptr;
    }
    return ReadWorld(stream, size);
}

// The search only goes forward: a dictionary that lies before the stream's current position is not
// found.
TexDictionary* ReadTexDictionaryFromStream(Stream* stream) {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    if (stream == nullptr || !stream->FindChunk(kChunkTexDictionary, &size, &version) ||
        version != kStreamVersion) {
        return nullptr;
    }
    return ReadTexDictionary(stream, size);
}

// Unlike ReadClump and its kin this expects the stream ahead of the chunk's header, since it finds
// the chunk by itself.
Spline* ReadSpline(Stream* stream) {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    std::vector<std::uint8_t> bytes;
    if (stream == nullptr || !stream->FindChunk(kChunkSpline, &size, &version) ||
        version != kStreamVersion || !ReadBody(stream, size, &bytes)) {
        return nullptr;
    }
    ByteReader body(bytes.data(), bytes.size());
    ByteReader s;
    if (!body.Chunk(kChunkStruct, &s) || !body.AtEnd()) {
        return nullptr;
    }
    std::int32_t type = s.I32();
    std::uint32_t count = s.U32();
    // Each point takes 12 bytes, so a count of 4 needs 48; tested before the vector is allocated.
    if (!s.Has(count, 12)) {
        return nullptr;
    }
    std::vector<Vector3> points(count);
    for (Vector3& p : points) {
        p = s.Vec3();
        // Every position on the curve is a blend of four points, so one value that is not finite
        // would spread to all segments that use it.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return nullptr;
        }
    }
    if (!s.AtEnd()) {
        return nullptr;
    }
    // Create checks the type and the least number of points, so a well-formed chunk with too few
    // points also answers null.
    return Spline::Create(type, points);
}

bool WriteSpline(const Spline& spline, Stream* stream) {
    ByteWriter s;
    s.I32(spline.GetType());
    s.U32(static_cast<std::uint32_t>(spline.NumControlPoints()));
    for (int i = 0; i < spline.NumControlPoints(); ++i) {
        Vector3 p;
        // The answer can be ignored: i is within range and p is a real target, the only two things
        // that GetControlPoint refuses.
        spline.GetControlPoint(i, &p);
        s.Vec3(p);
    }
    ByteWriter body;
    body.Chunk(kChunkStruct, s.bytes);
    // Four points make a struct body of 8 + 48 = 56 bytes, a spline body of 68 with the struct's
    // header, and 80 bytes in the stream.
    return WriteChunk(stream, kChunkSpline, body.bytes);
}

} // namespace platform::scene
