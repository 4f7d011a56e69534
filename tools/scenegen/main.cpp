// scenegen LAYOUT... OUTDIR: lays the demo town out on a grid and writes, through the scene
// builder, the drawn walk world, the collision world (material = floor material), the sector
// world (material = sector number) and the car spline, each under its game file name in OUTDIR.
//
// A grid cell is street when a street line reaches it (its material is the nearest line's), or
// when a fill rectangle or the car loop covers it; every other cell is a building block, walled
// off from the streets. The ground is one continuous height field: floor heights are given at
// control points, and along the streets each corner of the grid takes the mean of its street
// neighbours, so that a street climbs evenly from one control height to the next; under the
// houses each corner takes the mean of all its neighbours, so that the ground there lies level
// with the streets round it.
//
// The walls face the street only, so a player that the rules let drift through one (they test
// no walls while it rests, and it may still be sliding) lands behind it. In the collision world
// the houses therefore stand on a floor of their own material, and the grid's outer edge is a
// wall facing in: behind any wall the player stands level with the street it came from and
// walks back out through the wall's back, which does not stop it. The sector world has no sheet
// over the houses, so the sector the player left stays its sector there. The sector
// sheet lies at the player's eye height over the ground, so that the game's sector sphere
// always touches it; each street cell carries the sector of the seed nearest to it along the
// streets, so that a sector never reaches through a house into the street behind it.
//
// Layout commands (one a line, "#" starts a comment, numbers in the C locale):
//   area x0 z0 x1 z1 cell        the grid
//   origin x y z                 the walk world's origin (start points are offsets from it)
//   reach r                      how far a street line makes street
//   eye h                        the player's eye over the floor (height of the sector sheet)
//   walls h                      height of the building walls over the ground
//   blockfloor M                 the floor material under the houses and of the wall round
//                                the grid's edge (collision world only; none when not given)
//   bank H KERB M [kept...]      houses on banks instead of walls (collision world only): the
//                                floor under a house rises H from the street's edge, the
//                                street's last cell before it rises KERB on floor material M;
//                                streets of the kept materials keep their walls
//   walled x0 z0 x1 z1           the houses over the rectangle keep their walls (with bank)
//   nosheet x0 z0 x1 z1          the street cells over the rectangle carry no sector sheet: a
//                                player there keeps the sector of the street it came from
//   height x z y flat            floor height y, held within flat of (x, z) (and at the grid
//                                corner nearest it)
//   line M[,M...] x0 z0 x1 z1    a street line
//   fill M x0 z0 x1 z1           a street rectangle of material M
//   ground M x0 z0 x1 z1         open ground of material M over the rectangle where no street
//                                line, fill or the car loop makes street (a square, a park)
//   sector n x z                 a sector seed, on a street; a sector may have several
//   zone n x0 z0 x1 z1 [M]       every street cell in the rectangle (of floor material M only,
//                                when given) is in sector n, whatever the seeds give (the first
//                                zone over a cell wins)
//   road x z                     the next point of the closed car loop (ground level found later)
//   roadheight y                 the height of the stored car loop above which the cars drop
//   roadmaterial M reach         street of material M within reach of the cars' path, where no
//                                street line or fill already makes one
//   texture M name r g b         the drawn texture and colour of a material
//   wallmaterial M, roofmaterial M   the drawn materials of walls and roofs

#include "tools/scenebuilder/SceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace ps = platform::scene;

struct StreetLine {
    std::vector<int> materials;
    float x0, z0, x1, z1;
};

struct Rect {
    float x0, z0, x1, z1;
    bool Covers(float x, float z) const {
        return x >= std::min(x0, x1) && x <= std::max(x0, x1) && z >= std::min(z0, z1) &&
               z <= std::max(z0, z1);
    }
};

struct Fill {
    int material;
    Rect rect;
};

struct HeightPoint {
    float x, z, y, flat;
};

struct Seed {
    int sector;
    float x, z;
};

struct Zone {
    int sector;
    Rect rect;
    int material = -1; // -1: any
};

struct Layout {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, cell = 1;
    ps::Vector3 origin;
    float reach = 3.5f;
    float eye = 2.0f;
    float walls = 5.0f;
    float roadHeight = 0;
    int roadMaterial = -1;
    float roadReach = 0;
    int wallMaterial = 200;
    int roofMaterial = 201;
    int blockFloorMaterial = -1; // -1: the houses stand on no floor
    float bank = 0.0f;
    int bankEdge = -1;
    float bankKerb = 0.0f;
    std::vector<int> bankKept;
    std::vector<Rect> walled;
    std::vector<Rect> noSheet;
    std::vector<StreetLine> lines;
    std::vector<Fill> fills;
    std::vector<Fill> grounds;
    std::vector<HeightPoint> heights;
    std::vector<Seed> seeds;
    std::vector<Zone> zones;
    std::vector<std::pair<float, float>> road;
    std::map<int, std::string> textures; // material -> "name r g b"
};

bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "scenegen: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool ReadLayout(const std::string& path, Layout* layout) {
    std::ifstream in(path);
    if (!in) {
        return Fail(path, "cannot read");
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo);
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        words.imbue(std::locale::classic());
        std::string command;
        if (!(words >> command)) {
            continue;
        }
        bool ok = true;
        if (command == "area") {
            ok = static_cast<bool>(words >> layout->x0 >> layout->z0 >> layout->x1 >> layout->z1 >>
                                   layout->cell) &&
                 layout->cell > 0 && layout->x1 > layout->x0 && layout->z1 > layout->z0;
        } else if (command == "origin") {
            ok = static_cast<bool>(words >> layout->origin.x >> layout->origin.y >>
                                   layout->origin.z);
        } else if (command == "reach") {
            ok = static_cast<bool>(words >> layout->reach);
        } else if (command == "eye") {
            ok = static_cast<bool>(words >> layout->eye);
        } else if (command == "walls") {
            ok = static_cast<bool>(words >> layout->walls);
        } else if (command == "roadheight") {
            ok = static_cast<bool>(words >> layout->roadHeight);
        } else if (command == "roadmaterial") {
            ok = static_cast<bool>(words >> layout->roadMaterial >> layout->roadReach);
        } else if (command == "wallmaterial") {
            ok = static_cast<bool>(words >> layout->wallMaterial);
        } else if (command == "roofmaterial") {
            ok = static_cast<bool>(words >> layout->roofMaterial);
        } else if (command == "bank") {
            ok = static_cast<bool>(words >> layout->bank >> layout->bankKerb >> layout->bankEdge) &&
                 layout->bank > 0.0f;
            for (int kept = 0; ok && words >> kept;) {
                layout->bankKept.push_back(kept);
            }
        } else if (command == "walled" || command == "nosheet") {
            Rect r{};
            ok = static_cast<bool>(words >> r.x0 >> r.z0 >> r.x1 >> r.z1);
            (command == "walled" ? layout->walled : layout->noSheet).push_back(r);
        } else if (command == "blockfloor") {
            ok = static_cast<bool>(words >> layout->blockFloorMaterial) &&
                 layout->blockFloorMaterial >= 0;
        } else if (command == "height") {
            HeightPoint h{};
            ok = static_cast<bool>(words >> h.x >> h.z >> h.y >> h.flat);
            layout->heights.push_back(h);
        } else if (command == "line") {
            StreetLine l{};
            std::string list;
            ok = static_cast<bool>(words >> list >> l.x0 >> l.z0 >> l.x1 >> l.z1);
            std::istringstream items(list);
            std::string item;
            while (ok && std::getline(items, item, ',')) {
                l.materials.push_back(std::stoi(item));
            }
            ok = ok && !l.materials.empty();
            layout->lines.push_back(l);
        } else if (command == "fill" || command == "ground") {
            Fill f{};
            ok = static_cast<bool>(words >> f.material >> f.rect.x0 >> f.rect.z0 >> f.rect.x1 >>
                                   f.rect.z1);
            (command == "fill" ? layout->fills : layout->grounds).push_back(f);
        } else if (command == "sector") {
            Seed s{};
            ok = static_cast<bool>(words >> s.sector >> s.x >> s.z) && s.sector >= 1 &&
                 s.sector <= 50;
            layout->seeds.push_back(s);
        } else if (command == "zone") {
            Zone z{};
            ok = static_cast<bool>(words >> z.sector >> z.rect.x0 >> z.rect.z0 >> z.rect.x1 >>
                                   z.rect.z1) &&
                 z.sector >= 1 && z.sector <= 50;
            if (ok && !(words >> z.material)) {
                z.material = -1;
                words.clear();
            }
            layout->zones.push_back(z);
        } else if (command == "road") {
            float x = 0, z = 0;
            ok = static_cast<bool>(words >> x >> z);
            layout->road.emplace_back(x, z);
        } else if (command == "texture") {
            int material = 0;
            std::string rest;
            ok = static_cast<bool>(words >> material);
            std::getline(words, rest);
            layout->textures[material] = rest;
        } else {
            return Fail(where, "unknown command " + command);
        }
        if (!ok) {
            return Fail(where, "bad " + command);
        }
    }
    return true;
}

// Distance from (x, z) to the segment, and the parameter of the nearest point (0..1).
float SegmentDistance(float x, float z, float x0, float z0, float x1, float z1, float* t) {
    float dx = x1 - x0;
    float dz = z1 - z0;
    float len2 = dx * dx + dz * dz;
    float u = len2 > 0 ? ((x - x0) * dx + (z - z0) * dz) / len2 : 0;
    u = std::clamp(u, 0.0f, 1.0f);
    *t = u;
    float px = x0 + u * dx - x;
    float pz = z0 + u * dz - z;
    return std::sqrt(px * px + pz * pz);
}

std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}

class Town {
public:
    explicit Town(const Layout& layout) : l_(layout) {
        nx_ = static_cast<int>(std::lround((l_.x1 - l_.x0) / l_.cell));
        nz_ = static_cast<int>(std::lround((l_.z1 - l_.z0) / l_.cell));
        material_.assign(static_cast<std::size_t>(nx_ * nz_), -1);
        for (int j = 0; j < nz_; ++j) {
            for (int i = 0; i < nx_; ++i) {
                material_[Index(i, j)] = StreetMaterial(CellX(i), CellZ(j));
            }
        }
        LayRoad();
        LayGrounds();
        BlendHeights();
    }
    // Gives every street cell the sector of its seed; false (with the reason) when a seed
    // stands in a house or outside the grid.
    bool LaySectors(std::string* error);

    int Nx() const { return nx_; }
    int Nz() const { return nz_; }
    float CellX(int i) const { return l_.x0 + (static_cast<float>(i) + 0.5f) * l_.cell; }
    float CellZ(int j) const { return l_.z0 + (static_cast<float>(j) + 0.5f) * l_.cell; }
    // The floor material of a street cell, -1 for a building block or outside the grid.
    int Material(int i, int j) const {
        if (i < 0 || j < 0 || i >= nx_ || j >= nz_) {
            return -1;
        }
        return material_[Index(i, j)];
    }
    ps::Vector3 Corner(int i, int j) const {
        return {l_.x0 + static_cast<float>(i) * l_.cell,
                cornerHeight_[static_cast<std::size_t>(i * (nz_ + 1) + j)],
                l_.z0 + static_cast<float>(j) * l_.cell};
    }
    // The sector of a street cell (after LaySectors), -1 for a building block.
    int Sector(int i, int j) const { return sector_[Index(i, j)]; }
    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < nx_ && j < nz_; }
    // Whether the middle of cell (i, j) lies in one of the rectangles.
    bool InAny(const std::vector<Rect>& rects, int i, int j) const {
        return std::any_of(rects.begin(), rects.end(),
                           [&](const Rect& r) { return r.Covers(CellX(i), CellZ(j)); });
    }

private:
    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j * nx_ + i); }

    // The cars drive 1.5 to the right of the stored loop (as the game builds their path): the
    // ground along it is street.
    void LayRoad() {
        std::vector<ps::Vector3> points;
        for (const auto& [x, z] : l_.road) {
            points.push_back({x, 0.0f, z});
        }
        std::unique_ptr<ps::Spline> loop(ps::Spline::Create(ps::kSplineClosedLoop, points));
        if (!loop || l_.roadMaterial < 0) {
            return;
        }
        const int samples = 2000;
        for (int k = 0; k < samples; ++k) {
            ps::Matrix m;
            loop->FindMatrix(ps::kSplinePathSmooth, static_cast<float>(k) / samples,
                             {0.0f, 1.0f, 0.0f}, &m);
            for (float side : {0.0f, 1.5f}) {
                ps::Vector3 p = m.pos + m.right * side;
                int i0 = static_cast<int>(std::floor((p.x - l_.roadReach - l_.x0) / l_.cell));
                int j0 = static_cast<int>(std::floor((p.z - l_.roadReach - l_.z0) / l_.cell));
                int span = static_cast<int>(std::ceil(2 * l_.roadReach / l_.cell)) + 1;
                for (int j = j0; j <= j0 + span; ++j) {
                    for (int i = i0; i <= i0 + span; ++i) {
                        if (i < 0 || j < 0 || i >= nx_ || j >= nz_ || material_[Index(i, j)] >= 0 ||
                            std::hypot(CellX(i) - p.x, CellZ(j) - p.z) > l_.roadReach) {
                            continue;
                        }
                        material_[Index(i, j)] = l_.roadMaterial;
                    }
                }
            }
        }
    }

    void LayGrounds() {
        for (int j = 0; j < nz_; ++j) {
            for (int i = 0; i < nx_; ++i) {
                for (const Fill& g : l_.grounds) {
                    if (material_[Index(i, j)] < 0 && g.rect.Covers(CellX(i), CellZ(j))) {
                        material_[Index(i, j)] = g.material;
                    }
                }
            }
        }
    }

    int StreetMaterial(float x, float z) const {
        for (const Fill& f : l_.fills) {
            if (f.rect.Covers(x, z)) {
                return f.material;
            }
        }
        int best = -1;
        float bestD = l_.reach;
        for (const StreetLine& s : l_.lines) {
            float t = 0;
            float d = SegmentDistance(x, z, s.x0, s.z0, s.x1, s.z1, &t);
            if (d <= bestD) {
                bestD = d;
                auto n = s.materials.size();
                auto k = std::min(n - 1, static_cast<std::size_t>(t * static_cast<float>(n)));
                best = s.materials[k];
            }
        }
        return best;
    }

    std::size_t CornerIndex(int i, int j) const {
        return static_cast<std::size_t>(i * (nz_ + 1) + j);
    }
    bool StreetCorner(int i, int j) const {
        return Material(i - 1, j - 1) >= 0 || Material(i, j - 1) >= 0 || Material(i - 1, j) >= 0 ||
               Material(i, j) >= 0;
    }

    // Corner heights: the control heights held where they are given; the other street corners
    // relaxed (over-relaxed Gauss-Seidel, a fixed number of passes in a fixed order, so the
    // result is the same in every run) from the inverse-distance blend towards the mean of their
    // street neighbours; then, with the streets held, the corners inside the houses towards the
    // mean of all their neighbours.
    void BlendHeights() {
        constexpr int kPasses = 4000;
        constexpr double kOverRelaxation = 1.9;
        const std::size_t count = static_cast<std::size_t>((nx_ + 1) * (nz_ + 1));
        std::vector<double> height(count);
        std::vector<char> fixed(count, 0);
        std::vector<char> street(count, 0);
        for (int i = 0; i <= nx_; ++i) {
            for (int j = 0; j <= nz_; ++j) {
                const float x = l_.x0 + static_cast<float>(i) * l_.cell;
                const float z = l_.z0 + static_cast<float>(j) * l_.cell;
                height[CornerIndex(i, j)] = Height(x, z);
                street[CornerIndex(i, j)] = StreetCorner(i, j) ? 1 : 0;
                for (const HeightPoint& h : l_.heights) {
                    if (std::hypot(h.x - x, h.z - z) <= h.flat) {
                        fixed[CornerIndex(i, j)] = 1;
                    }
                }
            }
        }
        for (const HeightPoint& h : l_.heights) {
            const int i = static_cast<int>(std::lround((h.x - l_.x0) / l_.cell));
            const int j = static_cast<int>(std::lround((h.z - l_.z0) / l_.cell));
            if (i >= 0 && j >= 0 && i <= nx_ && j <= nz_) {
                fixed[CornerIndex(i, j)] = 1;
                height[CornerIndex(i, j)] = h.y;
            }
        }
        const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        // Relaxes the street corners towards their street neighbours, or the house corners
        // towards all their neighbours.
        auto relax = [&](bool houses) {
            for (int pass = 0; pass < kPasses; ++pass) {
                for (int i = 0; i <= nx_; ++i) {
                    for (int j = 0; j <= nz_; ++j) {
                        const std::size_t c = CornerIndex(i, j);
                        if ((street[c] == 0) != houses || fixed[c] != 0) {
                            continue;
                        }
                        double sum = 0;
                        int neighbours = 0;
                        for (const auto& d : around) {
                            const int ni = i + d[0];
                            const int nj = j + d[1];
                            if (ni < 0 || nj < 0 || ni > nx_ || nj > nz_ ||
                                (!houses && street[CornerIndex(ni, nj)] == 0)) {
                                continue;
                            }
                            sum += height[CornerIndex(ni, nj)];
                            ++neighbours;
                        }
                        if (neighbours > 0) {
                            height[c] += kOverRelaxation * (sum / neighbours - height[c]);
                        }
                    }
                }
            }
        };
        relax(false);
        relax(true);
        cornerHeight_.assign(height.begin(), height.end());
    }

    // Inverse-distance blend of the control heights, held flat near each control point.
    float Height(float x, float z) const {
        double sum = 0;
        double weights = 0;
        for (const HeightPoint& h : l_.heights) {
            double d = std::hypot(h.x - x, h.z - z) - h.flat;
            if (d <= 0) {
                return h.y;
            }
            double w = 1.0 / (d * d * d);
            sum += w * h.y;
            weights += w;
        }
        return weights > 0 ? static_cast<float>(sum / weights) : 0.0f;
    }

    const Layout& l_;
    int nx_ = 0;
    int nz_ = 0;
    std::vector<int> material_;
    std::vector<int> sector_;
    std::vector<float> cornerHeight_;
};

bool Town::LaySectors(std::string* error) {
    // Dijkstra from every seed at once over the street cells; diagonal steps only where both
    // cells beside them are street too, so that no step cuts a house's corner. Ties go to the
    // seed given first.
    struct Reach {
        double distance;
        std::size_t seed;
        int cell;
        bool operator>(const Reach& other) const {
            return distance != other.distance ? distance > other.distance : seed > other.seed;
        }
    };
    const std::size_t cells = static_cast<std::size_t>(nx_ * nz_);
    sector_.assign(cells, -1);
    std::vector<double> best(cells, 1e30);
    std::vector<std::size_t> bestSeed(cells, 0);
    std::priority_queue<Reach, std::vector<Reach>, std::greater<Reach>> queue;
    for (std::size_t k = 0; k < l_.seeds.size(); ++k) {
        const Seed& s = l_.seeds[k];
        const int i = static_cast<int>(std::floor((s.x - l_.x0) / l_.cell));
        const int j = static_cast<int>(std::floor((s.z - l_.z0) / l_.cell));
        if (Material(i, j) < 0) {
            *error = "the seed of sector " + std::to_string(s.sector) + " at " + Num(s.x) + " " +
                     Num(s.z) + " is not on a street";
            return false;
        }
        queue.push({0.0, k, static_cast<int>(Index(i, j))});
    }
    while (!queue.empty()) {
        const Reach r = queue.top();
        queue.pop();
        const auto cell = static_cast<std::size_t>(r.cell);
        if (sector_[cell] >= 0) {
            continue;
        }
        sector_[cell] = l_.seeds[r.seed].sector;
        const int i = r.cell % nx_;
        const int j = r.cell / nx_;
        for (int dj = -1; dj <= 1; ++dj) {
            for (int di = -1; di <= 1; ++di) {
                const bool diagonal = di != 0 && dj != 0;
                if ((di == 0 && dj == 0) || Material(i + di, j + dj) < 0 ||
                    (diagonal && (Material(i + di, j) < 0 || Material(i, j + dj) < 0))) {
                    continue;
                }
                const auto next = Index(i + di, j + dj);
                const double d = r.distance + (diagonal ? 1.4142135623730951 : 1.0);
                if (sector_[next] < 0 &&
                    (d < best[next] || (d == best[next] && r.seed < bestSeed[next]))) {
                    best[next] = d;
                    bestSeed[next] = r.seed;
                    queue.push({d, r.seed, static_cast<int>(next)});
                }
            }
        }
    }
    for (int j = 0; j < nz_; ++j) {
        for (int i = 0; i < nx_; ++i) {
            for (const Zone& zone : l_.zones) {
                const int material = Material(i, j);
                if (material >= 0 && (zone.material < 0 || zone.material == material) &&
                    zone.rect.Covers(CellX(i), CellZ(j))) {
                    sector_[Index(i, j)] = zone.sector;
                    break;
                }
            }
        }
    }
    return true;
}

void Triangle(std::ostringstream& out, ps::Vector3 a, ps::Vector3 b, ps::Vector3 c, int material) {
    out << "triangle";
    for (ps::Vector3 p : {a, b, c}) {
        out << ' ' << Num(p.x) << ' ' << Num(p.y) << ' ' << Num(p.z);
    }
    out << ' ' << material << '\n';
}

// A quad a b c d round its edge, counter-clockwise seen from its front.
void Quad(std::ostringstream& out, ps::Vector3 a, ps::Vector3 b, ps::Vector3 c, ps::Vector3 d,
          int material) {
    Triangle(out, a, b, c, material);
    Triangle(out, a, c, d, material);
}

ps::Vector3 Up(ps::Vector3 p, float dy) {
    return {p.x, p.y + dy, p.z};
}

// Cells of the grid: the ground quads (facing up) on the corners that cornerOf gives, the
// material that materialOf gives per cell (none where it gives a negative one).
template <typename CornerOf, typename MaterialOf>
void Cells(std::ostringstream& out, const Town& town, CornerOf cornerOf, MaterialOf materialOf) {
    for (int j = 0; j < town.Nz(); ++j) {
        for (int i = 0; i < town.Nx(); ++i) {
            int m = materialOf(i, j);
            if (m < 0) {
                continue;
            }
            // Seen from above (+y) with x right and z down the page, a -> d -> c -> b is
            // counter-clockwise.
            Quad(out, cornerOf(i, j), cornerOf(i, j + 1), cornerOf(i + 1, j + 1),
                 cornerOf(i + 1, j), m);
        }
    }
}

// Street cells: the ground quads lift over the town's floor, the given material per cell.
template <typename MaterialOf>
void Ground(std::ostringstream& out, const Town& town, float lift, MaterialOf materialOf) {
    Cells(
        out, town, [&](int i, int j) { return Up(town.Corner(i, j), lift); }, materialOf);
}

// Walls round the cells that inCell picks, on the sides where outside picks the neighbour,
// facing the cell; each carries the material that materialOf gives for the cell it faces.
template <typename InCell, typename Outside, typename MaterialOf>
void Walls(std::ostringstream& out, const Town& town, float height, InCell inCell, Outside outside,
           MaterialOf materialOf) {
    auto wall = [&](ps::Vector3 p, ps::Vector3 q, int material) {
        // p -> q runs with the cell on its left seen from above; the quad faces the cell.
        float top = std::max(p.y, q.y) + height;
        float bottom = std::min(p.y, q.y) - 1.0f;
        ps::Vector3 pb{p.x, bottom, p.z}, qb{q.x, bottom, q.z};
        ps::Vector3 pt{p.x, top, p.z}, qt{q.x, top, q.z};
        Quad(out, pb, qb, qt, pt, material);
    };
    for (int j = 0; j < town.Nz(); ++j) {
        for (int i = 0; i < town.Nx(); ++i) {
            if (!inCell(i, j)) {
                continue;
            }
            int m = materialOf(i, j);
            ps::Vector3 c00 = town.Corner(i, j), c10 = town.Corner(i + 1, j);
            ps::Vector3 c01 = town.Corner(i, j + 1), c11 = town.Corner(i + 1, j + 1);
            if (outside(i, j - 1)) {
                wall(c00, c10, m);
            }
            if (outside(i + 1, j)) {
                wall(c10, c11, m);
            }
            if (outside(i, j + 1)) {
                wall(c11, c01, m);
            }
            if (outside(i - 1, j)) {
                wall(c01, c00, m);
            }
        }
    }
}

// The walls between street cells and building blocks, facing the street.
template <typename MaterialOf>
void StreetWalls(std::ostringstream& out, const Town& town, float height, MaterialOf materialOf) {
    Walls(
        out, town, height, [&](int i, int j) { return town.Material(i, j) >= 0; },
        [&](int i, int j) { return town.Material(i, j) < 0; }, materialOf);
}

std::string Header(const Layout& l) {
    return "world\norigin " + Num(l.origin.x) + " " + Num(l.origin.y) + " " + Num(l.origin.z) +
           "\n";
}

std::string WalkWorld(const Layout& l, const Town& town) {
    std::ostringstream out;
    out << Header(l) << "texscale 2\n";
    for (const auto& [material, rest] : l.textures) {
        out << "material " << material << rest << '\n';
    }
    Ground(out, town, 0.0f, [&](int i, int j) { return town.Material(i, j); });
    StreetWalls(out, town, l.walls, [&](int, int) { return l.wallMaterial; });
    // Roofs over the building blocks, so that the town reads as houses from the street.
    for (int j = 0; j < town.Nz(); ++j) {
        for (int i = 0; i < town.Nx(); ++i) {
            if (town.Material(i, j) >= 0) {
                continue;
            }
            ps::Vector3 a = town.Corner(i, j), b = town.Corner(i + 1, j);
            ps::Vector3 c = town.Corner(i + 1, j + 1), d = town.Corner(i, j + 1);
            float top = std::max({a.y, b.y, c.y, d.y}) + l.walls;
            a.y = b.y = c.y = d.y = top;
            Quad(out, a, d, c, b, l.roofMaterial);
        }
    }
    return out.str();
}

// The banks under the houses (layout command bank): which houses stand on one, and how far
// each grid corner of the collision world rises over the town's floor. Without a bank command
// nothing rises and every house keeps its walls.
class Banks {
public:
    Banks(const Layout& l, const Town& town) : l_(l), town_(town) {}

    bool On() const { return l_.bank > 0.0f; }
    bool Street(int i, int j) const { return town_.Material(i, j) >= 0; }
    bool House(int i, int j) const { return town_.Inside(i, j) && town_.Material(i, j) < 0; }
    // A street cell whose floor keeps its walls (the stairs).
    bool Kept(int i, int j) const {
        return Street(i, j) && std::find(l_.bankKept.begin(), l_.bankKept.end(),
                                         town_.Material(i, j)) != l_.bankKept.end();
    }
    // A house that keeps its walls, and the land beyond the grid, which is walled off always.
    bool Walled(int i, int j) const {
        if (!town_.Inside(i, j)) {
            return true;
        }
        if (Street(i, j)) {
            return false;
        }
        return town_.InAny(l_.walled, i, j);
    }
    bool OnBank(int i, int j) const { return On() && House(i, j) && !Walled(i, j); }
    // A house cell with the street on two opposite sides: each of its corners touches the
    // street, so its bank rises to a ridge in its middle instead of to its inner corners.
    bool Thin(int i, int j) const {
        return House(i, j) &&
               ((Street(i - 1, j) && Street(i + 1, j)) || (Street(i, j - 1) && Street(i, j + 1)));
    }
    // The middle of a cell at the bank's full height.
    ps::Vector3 Ridge(int i, int j) const {
        return Up((town_.Corner(i, j) + town_.Corner(i + 1, j + 1)) * 0.5f, l_.bankKerb + l_.bank);
    }
    // How far grid corner (i, j) rises: the kerb's height where it touches a bank and the
    // street, the kerb's and the bank's where it touches banks only.
    float Lift(int i, int j) const {
        auto around = [&](auto test) {
            return test(i - 1, j - 1) || test(i, j - 1) || test(i - 1, j) || test(i, j);
        };
        // Where a bank meets the stairs, or a house that keeps its walls, it starts from the
        // floor: the walled house's floor is level with the streets.
        if (!On() ||
            around([&](int a, int b) { return Kept(a, b) || (House(a, b) && Walled(a, b)); }) ||
            !around([&](int a, int b) { return OnBank(a, b); })) {
            return 0.0f;
        }
        return around([&](int a, int b) { return Street(a, b); }) ? l_.bankKerb
                                                                  : l_.bankKerb + l_.bank;
    }
    ps::Vector3 Corner(int i, int j) const { return Up(town_.Corner(i, j), Lift(i, j)); }
    // A street cell with a corner on the kerb: the street's last cell before a bank.
    bool Kerb(int i, int j) const {
        return Street(i, j) && (Lift(i, j) > 0.0f || Lift(i + 1, j) > 0.0f ||
                                Lift(i, j + 1) > 0.0f || Lift(i + 1, j + 1) > 0.0f);
    }

private:
    const Layout& l_;
    const Town& town_;
};

std::string CollisionWorld(const Layout& l, const Town& town) {
    std::ostringstream out;
    out << Header(l);
    const Banks banks(l, town);
    auto floor = [&](int i, int j) { return town.Material(i, j); };
    auto corner = [&](int i, int j) { return banks.Corner(i, j); };
    Cells(out, town, corner, [&](int i, int j) {
        return l.bankEdge >= 0 && banks.Kerb(i, j) ? l.bankEdge : town.Material(i, j);
    });
    // A wall carries the floor material in front of it, so that touching it keeps the steps.
    if (!banks.On()) {
        StreetWalls(out, town, l.walls, floor);
    } else {
        auto street = [&](int i, int j) { return banks.Street(i, j); };
        Walls(
            out, town, l.walls, street, [&](int i, int j) { return banks.Walled(i, j); }, floor);
        Walls(
            out, town, l.walls, [&](int i, int j) { return banks.Kept(i, j); },
            [&](int i, int j) { return banks.OnBank(i, j); }, floor);
    }
    if (l.blockFloorMaterial >= 0) {
        auto block = [&](int, int) { return l.blockFloorMaterial; };
        auto house = [&](int i, int j) { return banks.House(i, j); };
        // Under every house a floor level with the streets round it (a player that drifts
        // through a wall, or into a bank, while the rules rest it stands there and walks back
        // out), and over a bank the bank's own floor.
        Ground(out, town, 0.0f,
               [&](int i, int j) { return house(i, j) ? l.blockFloorMaterial : -1; });
        Cells(out, town, corner, [&](int i, int j) {
            return banks.OnBank(i, j) && !banks.Thin(i, j) ? l.blockFloorMaterial : -1;
        });
        for (int j = 0; j < town.Nz(); ++j) {
            for (int i = 0; i < town.Nx(); ++i) {
                if (banks.OnBank(i, j) && banks.Thin(i, j)) {
                    const ps::Vector3 a = corner(i, j), b = corner(i, j + 1),
                                      c = corner(i + 1, j + 1), d = corner(i + 1, j);
                    const ps::Vector3 top = banks.Ridge(i, j);
                    for (auto [p, q] :
                         {std::pair{a, b}, std::pair{b, c}, std::pair{c, d}, std::pair{d, a}}) {
                        Triangle(out, p, q, top, l.blockFloorMaterial);
                    }
                }
            }
        }
        Walls(
            out, town, l.walls, house, [&](int i, int j) { return !town.Inside(i, j); }, block);
    }
    return out.str();
}

std::string SectorWorld(const Layout& l, const Town& town) {
    std::ostringstream out;
    out << Header(l);
    Ground(out, town, l.eye,
           [&](int i, int j) { return town.InAny(l.noSheet, i, j) ? -1 : town.Sector(i, j); });
    return out.str();
}

std::string CarLoop(const Layout& l) {
    std::ostringstream out;
    out << "spline closed\n";
    for (const auto& [x, z] : l.road) {
        // Stored relative to the walk world's origin: the game adds the origin back.
        out << "point " << Num(x - l.origin.x) << ' ' << Num(l.roadHeight - l.origin.y) << ' '
            << Num(z - l.origin.z) << '\n';
    }
    return out.str();
}

bool Build(const std::string& description, const std::string& path) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    if (!builder.Parse(description, &error) || !builder.Write(path, &error)) {
        return Fail(path, error);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scenegen LAYOUT... OUTDIR\n");
        return 2;
    }
    Layout layout;
    for (int k = 1; k < argc - 1; ++k) {
        if (!ReadLayout(argv[k], &layout)) {
            return 1;
        }
    }
    std::string dir = argv[argc - 1];
    Town town(layout);
    std::string error;
    if (!town.LaySectors(&error)) {
        Fail(argv[1], error);
        return 1;
    }
    bool ok = Build(WalkWorld(layout, town), dir + "/scenes/ancient113.BSP") &&
              Build(CollisionWorld(layout, town), dir + "/scenes/zoner14.BSP") &&
              Build(SectorWorld(layout, town), dir + "/scenes/sektorer13.BSP") &&
              Build(CarLoop(layout), dir + "/Splines/vekspline.SPL");
    return ok ? 0 : 1;
}
