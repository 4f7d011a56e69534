/*
 * Turns a line-based text description into a world, clump, spline or texture dictionary and writes
 * it to a file. Parse splits the text into words and hands each line to ParseLine, whose first
 * command fixes the kind of output and with it the commands allowed afterwards. Shape commands are
 * broken down into quads and then triangles, collected in one list with their texture coordinates
 * and material. The Make methods build scene objects from the collected data without changing it,
 * and Write picks the one for the current kind. A description therefore has to be parsed before
 * anything is made.
 */
#include "tools/scenebuilder/SceneBuilder.h"

#include "platform/scene/Stream.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace scenebuilder {
namespace {

// The whole word must be a number: "1x" stops before the x, so the end is not reached and it
// fails. Infinite and not-a-number values are refused too, which keeps them out of the geometry.
bool ParseFloat(const std::string& word, float* out) {
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    in >> *out;
    return !in.fail() && in.eof() && std::isfinite(*out);
}

// A word such as "1.5" fails because ".5" is left unread, and a value too large for an int sets
// the fail bit.
bool ParseInt(const std::string& word, int* out) {
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    in >> *out;
    return !in.fail() && in.eof();
}

// Reads words[first..first + count) as numbers into out.
bool Floats(const std::vector<std::string>& words, std::size_t first, std::size_t count,
            float* out) {
    // Checked before any word is touched, so a short line fails cleanly. If a later word is bad,
    // out is already partly filled and must not be used.
    if (words.size() < first + count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseFloat(words[first + i], &out[i])) {
            return false;
        }
    }
    return true;
}

// The upper limit is what the 16-bit material field of a polygon or triangle can hold.
bool Material(const std::string& word, int* out) {
    return ParseInt(word, out) && *out >= 0 && *out <= 65535;
}

// Accepts a sign and a horizontal axis, such as "+x" or "-z". The outputs are written only on
// success.
bool Direction(const std::string& word, char* axis, int* sign) {
    if (word.size() != 2 || (word[0] != '+' && word[0] != '-') ||
        (word[1] != 'x' && word[1] != 'z')) {
        return false;
    }
    *sign = word[0] == '+' ? 1 : -1;
    *axis = word[1];
    return true;
}

} // namespace

// Drops an earlier entry with the same index first, so the last definition wins and each index
// occurs once.
void SceneBuilder::SetMaterial(int index, const std::string& texture, ps::Rgba colour) {
    materials_.erase(std::remove_if(materials_.begin(), materials_.end(),
                                    [index](const NamedMaterial& m) { return m.index == index; }),
                     materials_.end());
    materials_.push_back({index, texture, colour});
}

ps::Vector2 SceneBuilder::TexCoord(ps::Vector3 p, ps::Vector3 normal) const {
    // Planar mapping on the two axes across the face's main direction.
    float ax = std::fabs(normal.x);
    float ay = std::fabs(normal.y);
    float az = std::fabs(normal.z);
    // The scale is the length that one texture repeat covers: at scale 4, x = 2 gives 0.5. It must
    // not be zero, which ParseLine ensures by accepting only positive values.
    float s = 1.0f / texScale_;
    // On a tie the floor mapping wins, so a 45 degree ramp is mapped from above like a floor.
    if (ay >= ax && ay >= az) {
        return {p.x * s, p.z * s};
    }
    if (ax >= az) {
        return {p.z * s, -p.y * s};
    }
    return {p.x * s, -p.y * s};
}

// The order of the corners decides which way the face looks. All three share one normal, so they
// are mapped on the same two axes. The coordinates are fixed here, so a later texscale affects
// only the shapes after it.
void SceneBuilder::AddTriangle(ps::Vector3 a, ps::Vector3 b, ps::Vector3 c, int material) {
    ps::Vector3 n = ps::Normalized(ps::Cross(b - a, c - a));
    triangles_.push_back({{a, b, c}, {TexCoord(a, n), TexCoord(b, n), TexCoord(c, n)}, material});
}

// The corners must go round the edge in order, in either direction. The normal only tells which
// side is the front, so it need not have unit length or be exactly perpendicular.
void SceneBuilder::AddQuad(ps::Vector3 p0, ps::Vector3 p1, ps::Vector3 p2, ps::Vector3 p3,
                           ps::Vector3 normal, int material) {
    // A floor from 0, 0 to 1, 1 has a cross product of 0, -1, 0, which opposes an upward normal.
    // Swapping p1 and p3 then reverses the winding and keeps the p0 to p2 diagonal that both
    // triangles share.
    if (ps::Dot(ps::Cross(p1 - p0, p2 - p0), normal) < 0.0f) {
        std::swap(p1, p3);
    }
    AddTriangle(p0, p1, p2, material);
    AddTriangle(p0, p2, p3, material);
}

// The corners may come in either order, since AddQuad sets the winding from the normal. AddStairs
// relies on this when it climbs towards a lower coordinate.
void SceneBuilder::AddFloor(float x0, float z0, float x1, float z1, float y, int material,
                            bool facingUp) {
    AddQuad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1},
            {0.0f, facingUp ? 1.0f : -1.0f, 0.0f}, material);
}

void SceneBuilder::AddWall(float x0, float z0, float x1, float z1, float y0, float y1,
                           int material) {
    // The normal is the wall's direction turned by a right angle: from 0, 0 to 4, 0 it is 0, 0,
    // -4, so the wall faces -z. Exchanging the two ends makes it face the other way.
    AddQuad({x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0}, {z1 - z0, 0.0f, x0 - x1},
            material);
}

// Expects lo to be the smaller corner on each axis; otherwise the fixed normals below would name
// the wrong sides.
void SceneBuilder::AddBox(ps::Vector3 lo, ps::Vector3 hi, int material, bool facingOut) {
    float s = facingOut ? 1.0f : -1.0f;
    ps::Vector3 c[8];
    // The bits of the index choose the corner: 1 for high x, 2 for high y, 4 for high z. Corner 5
    // is therefore high x, low y, high z.
    for (int i = 0; i < 8; ++i) {
        c[i] = {(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z};
    }
    AddQuad(c[0], c[1], c[5], c[4], {0.0f, -s, 0.0f}, material); // bottom
    AddQuad(c[2], c[3], c[7], c[6], {0.0f, s, 0.0f}, material);  // top
    AddQuad(c[0], c[2], c[6], c[4], {-s, 0.0f, 0.0f}, material); // low x
    AddQuad(c[1], c[3], c[7], c[5], {s, 0.0f, 0.0f}, material);  // high x
    AddQuad(c[0], c[1], c[3], c[2], {0.0f, 0.0f, -s}, material); // low z
    AddQuad(c[4], c[5], c[7], c[6], {0.0f, 0.0f, s}, material);  // high z
}

void SceneBuilder::AddRamp(char axis, int sign, float x0, float z0, float x1, float z1, float y0,
                           float y1, int material) {
    // Sorting the bounds leaves the climbing direction to sign alone, whatever order the corners
    // were given in.
    float xa = std::min(x0, x1);
    float xb = std::max(x0, x1);
    float za = std::min(z0, z1);
    float zb = std::max(z0, z1);
    // Height of each corner: low on the side the slope starts from.
    auto height = [&](float x, float z) {
        // The share of the way along the axis, from 0 to 1. The two bounds must differ or this
        // divides by zero; ParseLine refuses such ramps. From 10 to 20 rising 0 to 5, x = 20 gives
        // 5 for +x and 0 for -x.
        float along = axis == 'x' ? (x - xa) / (xb - xa) : (z - za) / (zb - za);
        if (sign < 0) {
            along = 1.0f - along;
        }
        return y0 + (y1 - y0) * along;
    };
    // An upward normal is enough to pick the upper side, however the surface slopes.
    AddQuad({xa, height(xa, za), za}, {xb, height(xb, za), za}, {xb, height(xb, zb), zb},
            {xa, height(xa, zb), zb}, {0.0f, 1.0f, 0.0f}, material);
}

void SceneBuilder::AddStairs(char axis, int sign, float x0, float z0, float x1, float z1, float y0,
                             float y1, int steps, int material) {
    float xa = std::min(x0, x1);
    float xb = std::max(x0, x1);
    float za = std::min(z0, z1);
    float zb = std::max(z0, z1);
    float length = axis == 'x' ? xb - xa : zb - za;
    // The edge where the climb begins: the low bound for a positive direction, the high bound for
    // a negative one.
    float start = axis == 'x' ? (sign > 0 ? xa : xb) : (sign > 0 ? za : zb);
    // Signed, so the steps advance towards the climb. Four steps from z 10 to 14 and height 0 to 2
    // give a run of 1 and a rise of 0.5.
    float run = length / static_cast<float>(steps) * static_cast<float>(sign);
    float rise = (y1 - y0) / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        // Worked out from the step number and not added up step by step, so rounding errors do not
        // pile up over a long flight.
        float from = start + run * static_cast<float>(i);
        float to = from + run;
        float bottom = y0 + rise * static_cast<float>(i);
        float top = bottom + rise;
        // The riser faces back down the stairs.
        ps::Vector3 back = axis == 'x' ? ps::Vector3{-static_cast<float>(sign), 0.0f, 0.0f}
                                       : ps::Vector3{0.0f, 0.0f, -static_cast<float>(sign)};
        // Each step gets a tread at its top height and a riser at its front edge, four triangles
        // in all; the sides and the underside stay open.
        if (axis == 'x') {
            AddFloor(from, za, to, zb, top, material, true);
            AddQuad({from, bottom, za}, {from, bottom, zb}, {from, top, zb}, {from, top, za}, back,
                    material);
        } else {
            AddFloor(xa, from, xb, to, top, material, true);
            AddQuad({xa, bottom, from}, {xb, bottom, from}, {xb, top, from}, {xa, top, from}, back,
                    material);
        }
    }
}

// Needs at least one word and a non-null error. A shape or setting is stored only after its word
// count and values have passed, so a refused line adds nothing. A known command with bad arguments
// falls through the tests to the last message.
bool SceneBuilder::ParseLine(const std::vector<std::string>& w, std::string* error) {
    const std::string& command = w[0];
    // Nine is the most any command needs, for the three corners of a triangle.
    float f[9];
    int material = 0;
    auto fail = [error](const std::string& why) {
        *error = why;
        return false;
    };
    if (kind_ == OutputKind::None) {
        if (command == "world") {
            kind_ = OutputKind::World;
        } else if (command == "clump") {
            kind_ = OutputKind::Clump;
        } else if (command == "textures") {
            kind_ = OutputKind::Textures;
        } else if (command == "spline" && w.size() == 2 && (w[1] == "open" || w[1] == "closed")) {
            kind_ = OutputKind::Spline;
            splineType_ = w[1] == "open" ? ps::kSplineOpenLoop : ps::kSplineClosedLoop;
        } else {
            return fail("the first command must be world, clump, spline open|closed or textures");
        }
        return true;
    }
    if (kind_ == OutputKind::Spline) {
        if (command != "point" || w.size() != 4 || !Floats(w, 1, 3, f)) {
            return fail("expected: point x y z");
        }
        points_.push_back({f[0], f[1], f[2]});
        return true;
    }
    if (kind_ == OutputKind::Textures) {
        if (command != "texture" || w.size() != 3) {
            return fail("expected: texture name file");
        }
        // Only the names are kept here; the image files are read when MakeTextures runs.
        textures_.emplace_back(w[1], w[2]);
        return true;
    }
    if (command == "origin" && w.size() == 4 && Floats(w, 1, 3, f)) {
        origin_ = {f[0], f[1], f[2]};
        return true;
    }
    // Three words give an index and a texture, seven add a colour. Without one the colour keeps
    // its default.
    if (command == "material" && (w.size() == 3 || w.size() == 7) && Material(w[1], &material)) {
        ps::Rgba colour;
        if (w.size() == 7) {
            int c[4];
            for (int i = 0; i < 4; ++i) {
                if (!ParseInt(w[3 + static_cast<std::size_t>(i)], &c[i]) || c[i] < 0 ||
                    c[i] > 255) {
                    return fail("colour components run from 0 to 255");
                }
            }
            colour = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                      static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3])};
        }
        // A lone "-" means no texture, which lets a material have just a colour.
        SetMaterial(material, w[2] == "-" ? std::string() : w[2], colour);
        return true;
    }
    if (command == "texscale" && w.size() == 2 && Floats(w, 1, 1, f) && f[0] > 0.0f) {
        texScale_ = f[0];
        return true;
    }
    if ((command == "floor" || command == "ceiling") && w.size() == 7 && Floats(w, 1, 5, f) &&
        Material(w[6], &material)) {
        AddFloor(f[0], f[1], f[2], f[3], f[4], material, command == "floor");
        return true;
    }
    if (command == "wall" && w.size() == 8 && Floats(w, 1, 6, f) && Material(w[7], &material)) {
        AddWall(f[0], f[1], f[2], f[3], f[4], f[5], material);
        return true;
    }
    if ((command == "box" || command == "room" || command == "sector") && w.size() == 8 &&
        Floats(w, 1, 6, f) && Material(w[7], &material)) {
        // Any two opposite corners will do, as AddBox needs them sorted. A sector is built just
        // like a box; only a room faces inwards.
        ps::Vector3 lo{std::min(f[0], f[3]), std::min(f[1], f[4]), std::min(f[2], f[5])};
        ps::Vector3 hi{std::max(f[0], f[3]), std::max(f[1], f[4]), std::max(f[2], f[5])};
        AddBox(lo, hi, material, command != "room");
        return true;
    }
    char axis = 0;
    int sign = 0;
    // f[0] to f[3] hold x0, z0, x1, z1, so the last two tests refuse a ramp without width or
    // depth.
    if (command == "ramp" && w.size() == 9 && Direction(w[1], &axis, &sign) && Floats(w, 2, 6, f) &&
        Material(w[8], &material) && f[0] != f[2] && f[1] != f[3]) {
        AddRamp(axis, sign, f[0], f[1], f[2], f[3], f[4], f[5], material);
        return true;
    }
    int steps = 0;
    // At least one step is needed because AddStairs divides by the count; the upper limit keeps
    // one line to 4000 triangles.
    if (command == "stairs" && w.size() == 10 && Direction(w[1], &axis, &sign) &&
        Floats(w, 2, 6, f) && ParseInt(w[8], &steps) && steps > 0 && steps <= 1000 &&
        Material(w[9], &material) && f[0] != f[2] && f[1] != f[3]) {
        AddStairs(axis, sign, f[0], f[1], f[2], f[3], f[4], f[5], steps, material);
        return true;
    }
    if (command == "triangle" && w.size() == 11 && Floats(w, 1, 9, f) &&
        Material(w[10], &material)) {
        AddTriangle({f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, material);
        return true;
    }
    return fail("unknown command or wrong arguments: " + command);
}

// Stops at the first bad line. What earlier lines added stays, and a second call would continue
// from that state, so each description needs its own builder. error may be null, and on success it
// is left as it was.
bool SceneBuilder::Parse(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::string why;
    while (std::getline(in, line)) {
        ++number;
        // A comment may start anywhere in a line, so no name can contain a hash sign.
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        if (!ParseLine(w, &why)) {
            if (error != nullptr) {
                *error = "line " + std::to_string(number) + ": " + why;
            }
            return false;
        }
    }
    // Text made up only of blank lines and comments ends up here, since no command has set the
    // kind.
    if (kind_ == OutputKind::None) {
        if (error != nullptr) {
            *error = "the description is empty";
        }
        return false;
    }
    return true;
}

// Sized by the highest index used or named, so a face's index can be used directly: faces with 16
// and a name for 5 give 17 entries, the unnamed ones at their defaults.
std::vector<ps::Material> SceneBuilder::Materials() const {
    int count = 0;
    for (const Face& f : triangles_) {
        count = std::max(count, f.material + 1);
    }
    for (const NamedMaterial& m : materials_) {
        count = std::max(count, m.index + 1);
    }
    std::vector<ps::Material> out(static_cast<std::size_t>(count));
    for (const NamedMaterial& m : materials_) {
        out[static_cast<std::size_t>(m.index)].colour = m.colour;
        out[static_cast<std::size_t>(m.index)].textureName = m.texture;
    }
    return out;
}

// The caller owns the result. Clumps, splines and textures give null, while a builder without a
// first command still makes a world.
ps::World* SceneBuilder::MakeWorld() const {
    if (kind_ != OutputKind::World && kind_ != OutputKind::None) {
        return nullptr;
    }
    auto* world = new ps::World;
    world->origin = origin_;
    world->materials = Materials();
    auto sector = std::make_unique<ps::WorldSector>();
    for (const Face& f : triangles_) {
        ps::WorldPolygon p;
        for (int k = 0; k < 3; ++k) {
            // The index is taken before the vertex is added. Triangles share no vertices, because
            // a corner common to two faces may need different texture coordinates in each.
            p.vertex[k] = static_cast<std::uint32_t>(sector->vertices.size());
            sector->vertices.push_back(f.corner[k]);
            sector->texCoords.push_back(f.uv[k]);
        }
        p.material = static_cast<std::uint16_t>(f.material);
        sector->polygons.push_back(p);
    }
    world->sectors.push_back(std::move(sector));
    // Called only once the sector is in place, so it covers the finished geometry.
    world->GeometryChanged();
    return world;
}

ps::Clump* SceneBuilder::MakeClump() const {
    if (kind_ != OutputKind::Clump) {
        return nullptr;
    }
    auto geometry = std::make_shared<ps::Geometry>();
    geometry->materials = Materials();
    for (const Face& f : triangles_) {
        ps::Triangle t;
        // All three corners get the face's own normal, so edges are shaded hard and not smoothed.
        ps::Vector3 n =
            ps::Normalized(ps::Cross(f.corner[1] - f.corner[0], f.corner[2] - f.corner[0]));
        for (int k = 0; k < 3; ++k) {
            t.vertex[k] = static_cast<std::uint32_t>(geometry->vertices.size());
            geometry->vertices.push_back(f.corner[k]);
            geometry->normals.push_back(n);
            geometry->texCoords.push_back(f.uv[k]);
        }
        t.material = static_cast<std::uint16_t>(f.material);
        geometry->triangles.push_back(t);
    }
    auto* clump = new ps::Clump;
    clump->AddAtomic(new ps::Atomic(geometry));
    return clump;
}

ps::Spline* SceneBuilder::MakeSpline() const {
    if (kind_ != OutputKind::Spline) {
        return nullptr;
    }
    // The number of points is left for Create to judge; Write turns a null result into a message.
    return ps::Spline::Create(splineType_, points_);
}

ps::TexDictionary* SceneBuilder::MakeTextures() const {
    if (kind_ != OutputKind::Textures) {
        return nullptr;
    }
    auto dictionary = std::make_unique<ps::TexDictionary>();
    for (const auto& [name, file] : textures_) {
        std::unique_ptr<ps::Image> image(ps::ReadImage(file));
        // One unreadable image gives up the whole dictionary, which the unique_ptr frees on the
        // way out.
        if (!image) {
            return nullptr;
        }
        ps::Texture* texture = ps::Texture::Create(ps::Raster::FromImage(*image));
        texture->SetName(name);
        dictionary->Add(texture);
        ps::DestroyTexture(texture);
    }
    return dictionary.release();
}

// error must not be null here, unlike in Parse, and should be empty on entry so that the general
// message at the end can be set. The file is opened before the object is built, so it may already
// exist when building fails.
bool SceneBuilder::Write(const std::string& path, std::string* error) const {
    ps::Stream* stream = ps::Stream::OpenFile(path, ps::StreamAccess::Write);
    if (stream == nullptr) {
        *error = "cannot open " + path + " for writing";
        return false;
    }
    bool ok = false;
    switch (kind_) {
    case OutputKind::None:
        break;
    case OutputKind::World: {
        std::unique_ptr<ps::World> world(MakeWorld());
        ok = ps::WriteWorld(*world, stream);
        break;
    }
    case OutputKind::Clump: {
        std::unique_ptr<ps::Clump> clump(MakeClump());
        ok = ps::WriteClump(*clump, stream);
        break;
    }
    case OutputKind::Spline: {
        std::unique_ptr<ps::Spline> spline(MakeSpline());
        // The null test comes first, since a spline with too few points is never made.
        ok = spline != nullptr && ps::WriteSpline(*spline, stream);
        if (spline == nullptr) {
            *error = "a spline needs at least 4 points (3 when closed)";
        }
        break;
    }
    case OutputKind::Textures: {
        std::unique_ptr<ps::TexDictionary> textures(MakeTextures());
        ok = textures != nullptr && ps::WriteTexDictionary(*textures, stream);
        if (textures == nullptr) {
            *error = "an image could not be read (are the image formats registered?)";
        }
        break;
    }
    }
    // The stream is closed whether or not writing worked. A failure to close counts only after a
    // successful write, so it does not replace an earlier message.
    if (!ps::Stream::Close(stream) && ok) {
        *error = "cannot write " + path;
        return false;
    }
    if (!ok && error->empty()) {
        *error = "nothing to write";
    }
    return ok;
}

} // namespace scenebuilder
