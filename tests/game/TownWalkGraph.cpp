/*
 * Builds a grid graph of where the player can stand and walk by moving the real player through the
 * collision world, then answers questions about it. Build first settles the player at each grid
 * point to find nodes, then tries a walk between neighbouring nodes to find directed links, and
 * last marks as street the nodes reachable from the start. Placing and moving the player goes
 * through globals such as Player, PlayerVelocity and FloorMaterial, so Build, Settle and
 * SecondsOntoAStreet overwrite the player's current state. The other queries read only the
 * finished graph.
 */
#include "tests/game/TownWalkGraph.h"

#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/SceneSetup.h"
#include "game/records.h"
#include "platform/scene/Collision.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace towntest {

namespace {

namespace ps = platform::scene;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Height of the player's frame above the floor it stands on; Build adds it to the floor height to
// place the player.
constexpr float kEyeOverFloor = kFootOffset + kPlayerRadius;
// Settling: the frames the player is given to come to rest, and how far it may slide (off a
// wall or down a slope) and still stand at its grid point.
constexpr int kSettleFrames = 12;
constexpr float kSettleSlide = 0.6f;
// A walk to a neighbour: reached when the player comes this near its settled point; given up
// after some seconds, several times what a walk of one step takes, or once it has come no nearer
// for a while.
constexpr float kReachedUnits = 0.5f;
constexpr float kReachedHeight = 1.0f;
constexpr float kWalkGiveUpSeconds = 3.0f;
constexpr float kStuckSeconds = 0.75f;

// The highest face turned upwards under (x, z), or nothing.
bool FloorUnder(float x, float z, float top, float bottom, float* floorY) {
    ps::Intersection line;
    line.type = ps::IntersectionType::Line;
    line.line = {{x, top, z}, {x, bottom, z}};
    float nearest = 2.0f;
    ps::CollisionWorldForAllIntersections(
        CollisionWorld, &line,
        [](ps::Intersection*, ps::WorldSector*, ps::CollisionTriangle* t, float distance,
           void* data) -> ps::CollisionTriangle* {
            float* best = static_cast<float*>(data);
            // Ceilings and undersides face down and are skipped. Taking the minimum makes the
            // result independent of the order in which hits arrive.
            if (t->normal.y > 0.0f) {
                *best = std::min(*best, distance);
            }
            return t;
        },
        &nearest);
    if (nearest > 1.0f) {
        return false;
    }
    *floorY = top + (bottom - top) * nearest;
    return true;
}

// The player at rest at the point, facing heading degrees, with the rules' state of a player
// that has stood there: no velocity, no requests, normal gravity.
void PlacePlayer(ps::Vector3 at, float heading, int material) {
    Player->frame->Rotate({0.0f, 1.0f, 0.0f}, heading, ps::CombineOp::Replace);
    Player->frame->GetMatrix().pos = at;
    PlayerHeading = heading;
    PlayerVelocity = {};
    MotionRequests = {};
    Gravity = kDefaultGravity;
    // Both materials get the same value, so the first frame sees no change of floor material.
    FloorMaterial = PreviousFloorMaterial = material;
}

void Frame() {
    // Set before each step, so that a value left by earlier code does not decide whether the
    // player falls or collides.
    GravityOn = ContactTestsOn = 1;
    MovePlayer(Player, kFrameSeconds);
}

float Across(ps::Vector3 a, ps::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The player at rest at the point, facing towards the other, the walk key just pressed.
void StartWalking(ps::Vector3 at, ps::Vector3 towards, int material) {
    // The heading is measured from +z towards +x: a target straight along +z gives 0 degrees, one
    // along +x gives 90.
    PlacePlayer(at, std::atan2(towards.x - at.x, towards.z - at.z) * 180.0f / 3.1415927f, material);
    // A frame without time lets the stairs rules set the walk speed the key press then reads.
    MovePlayer(Player, 0.0f);
    SetWalkSpeed(Player, GetGameWalkSpeed());
}

// Whether the player walks from one node into the grid square of another: it comes near the
// point where it settles there, or into the square at that height (a bank beside the way may
// push it a little aside as it passes).
bool Walks(const WalkNode& from, const WalkNode& to, int target, const WalkGraph& graph) {
    StartWalking(from.eye, to.eye, from.material);
    float nearest = Across(from.eye, to.eye);
    float nearestAt = 0.0f;
    for (float t = 0.0f; t < kWalkGiveUpSeconds && t - nearestAt < kStuckSeconds;
         t += kFrameSeconds) {
        Frame();
        const ps::Vector3 at = Player->frame->GetMatrix().pos;
        const float across = Across(at, to.eye);
        // The height test applies to both ways of arriving, so passing above or below the target
        // does not count.
        if ((across < kReachedUnits || graph.NodeAt(at.x, at.z) == target) &&
            std::fabs(at.y - to.eye.y) < kReachedHeight) {
            return true;
        }
        // Only a gain of more than 0.01 counts as progress, so creeping or jittering against a
        // wall still runs into the kStuckSeconds limit.
        if (across < nearest - 0.01f) {
            nearest = across;
            nearestAt = t;
        }
    }
    return false;
}

// Breadth-first search giving one flag per node, with the starts themselves flagged. Negative
// starts, meaning no node, are ignored, and a node is flagged when queued, so duplicates and
// cycles enter the queue once.
std::vector<char> Search(const std::vector<std::vector<int>>& links,
                         const std::vector<int>& starts) {
    std::vector<char> seen(links.size(), 0);
    std::deque<int> queue;
    for (int s : starts) {
        if (s >= 0 && seen[static_cast<std::size_t>(s)] == 0) {
            seen[static_cast<std::size_t>(s)] = 1;
            queue.push_back(s);
        }
    }
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        for (int next : links[static_cast<std::size_t>(n)]) {
            if (seen[static_cast<std::size_t>(next)] == 0) {
                seen[static_cast<std::size_t>(next)] = 1;
                queue.push_back(next);
            }
        }
    }
    return seen;
}

} // namespace

// Leaves PlayerOnFloor, CurrentSector and FloorMaterial as the last frame set them; Build reads
// them straight after the call.
ps::Vector3 WalkGraph::Settle(ps::Vector3 eye, int frames) {
    PlacePlayer(eye, 0.0f, 0);
    for (int frame = 0; frame < frames; ++frame) {
        Frame();
    }
    return Player->frame->GetMatrix().pos;
}

// Walks in a fixed direction and returns the seconds until the player stands on a street node, or
// -1 if the limit passes first. The frame just run is counted, so success in the first frame gives
// 1/60. The starting material is whatever FloorMaterial currently holds.
float WalkGraph::SecondsOntoAStreet(ps::Vector3 eye, ps::Vector3 towards,
                                    float limitSeconds) const {
    StartWalking(eye, towards, FloorMaterial);
    for (float t = 0.0f; t < limitSeconds; t += kFrameSeconds) {
        Frame();
        const ps::Vector3 at = Player->frame->GetMatrix().pos;
        const int node = NodeAt(at.x, at.z);
        // A grid square has at most one node, on its highest floor, so the height test rejects a
        // player on a lower level in the same square.
        if (PlayerOnFloor != 0 && node >= 0 && street_[static_cast<std::size_t>(node)] != 0 &&
            std::fabs(at.y - nodes_[static_cast<std::size_t>(node)].eye.y) < kReachedHeight) {
            return t + kFrameSeconds;
        }
    }
    return -1.0f;
}

WalkGraph WalkGraph::Build(float stepUnits, ps::Vector3 start) {
    WalkGraph graph;
    const ps::BBox box = CollisionWorld->GetBBox();
    graph.step_ = stepUnits;
    // Grid points lie at the centres of squares. A box from 0 to 10.5 with step 2 has its first
    // point at 1 and five columns, the last at 9; the strip left over at the far edge is not
    // covered.
    graph.x0_ = box.inf.x + stepUnits * 0.5f;
    graph.z0_ = box.inf.z + stepUnits * 0.5f;
    graph.columns_ = static_cast<int>((box.sup.x - box.inf.x) / stepUnits);
    graph.rows_ = static_cast<int>((box.sup.z - box.inf.z) / stepUnits);
    graph.grid_.assign(static_cast<std::size_t>(graph.columns_ * graph.rows_), -1);
    for (int row = 0; row < graph.rows_; ++row) {
        for (int column = 0; column < graph.columns_; ++column) {
            const float x = graph.ColumnX(column);
            const float z = graph.RowZ(row);
            float floorY = 0.0f;
            // A roof counts as floor too and may become a node; whether it is street depends on
            // the links found later.
            if (!FloorUnder(x, z, box.sup.y + 5.0f, box.inf.y - 5.0f, &floorY)) {
                continue;
            }
            const ps::Vector3 at{x, floorY + kEyeOverFloor, z};
            const ps::Vector3 settled = Settle(at, kSettleFrames);
            // A point is dropped if the player is still in the air, slid away, or ended at a
            // clearly different height, since its settled place would not represent this square.
            if (PlayerOnFloor == 0 || Across(settled, at) > kSettleSlide ||
                std::fabs(settled.y - at.y) > kReachedHeight) {
                continue;
            }
            // The index is taken before the push, so it is the one the new node is about to get.
            graph.grid_[static_cast<std::size_t>(row * graph.columns_ + column)] =
                static_cast<int>(graph.nodes_.size());
            graph.nodes_.push_back({settled, x, z, CurrentSector, FloorMaterial, column, row});
        }
    }
    graph.out_.assign(graph.nodes_.size(), {});
    graph.in_.assign(graph.nodes_.size(), {});
    const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Links need a second pass, after all nodes exist. The node list no longer grows here, so
    // references into it stay valid.
    for (std::size_t n = 0; n < graph.nodes_.size(); ++n) {
        const WalkNode& from = graph.nodes_[n];
        for (const auto& d : around) {
            const int column = from.column + d[0];
            const int row = from.row + d[1];
            if (column < 0 || row < 0 || column >= graph.columns_ || row >= graph.rows_) {
                continue;
            }
            const int to = graph.grid_[static_cast<std::size_t>(row * graph.columns_ + column)];
            // Each direction is walked separately, since a drop may be passable one way only. The
            // in lists mirror the out lists for searches backwards.
            if (to >= 0 && Walks(from, graph.nodes_[static_cast<std::size_t>(to)], to, graph)) {
                graph.out_[n].push_back(to);
                graph.in_[static_cast<std::size_t>(to)].push_back(static_cast<int>(n));
            }
        }
    }
    graph.start_ = graph.NodeAt(start.x, start.z);
    // If the start falls on no node, no node is street, and the queries find no street anywhere.
    graph.street_ = graph.start_ >= 0 ? graph.ReachableFrom(graph.start_)
                                      : std::vector<char>(graph.nodes_.size(), 0);
    return graph;
}

// Rounds to the nearest grid point. With x0 1 and step 2, x 3.9 gives 1.45 and so column 1.
// Returns -1 outside the grid and for squares without a node.
int WalkGraph::NodeAt(float x, float z) const {
    const int column = static_cast<int>(std::lround((x - x0_) / step_));
    const int row = static_cast<int>(std::lround((z - z0_) / step_));
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
        return -1;
    }
    return grid_[static_cast<std::size_t>(row * columns_ + column)];
}

std::vector<char> WalkGraph::ReachableFrom(int node) const {
    return Search(out_, {node});
}

std::vector<char> WalkGraph::Reaching(const std::vector<int>& targets) const {
    return Search(in_, targets);
}

// Searches backwards from all street nodes at once, giving the fewest links from each node to a
// street. If C leads to B and B to street node A, the results are 2, 1 and 0. The value -1 marks
// unvisited nodes and remains where no street can be reached.
std::vector<int> WalkGraph::WalksToTheStreets() const {
    std::vector<int> walks(nodes_.size(), -1);
    std::deque<int> queue;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (street_[n] != 0) {
            walks[n] = 0;
            queue.push_back(static_cast<int>(n));
        }
    }
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        for (int from : in_[static_cast<std::size_t>(n)]) {
            if (walks[static_cast<std::size_t>(from)] < 0) {
                walks[static_cast<std::size_t>(from)] = walks[static_cast<std::size_t>(n)] + 1;
                queue.push_back(from);
            }
        }
    }
    return walks;
}

// Lists, in ascending order, the street nodes that can be entered by one link from a street node
// in another sector.
std::vector<int> WalkGraph::SectorEntrances() const {
    std::vector<int> entrances;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (street_[n] == 0) {
            continue;
        }
        const bool entered = std::any_of(in_[n].begin(), in_[n].end(), [&](int from) {
            return street_[static_cast<std::size_t>(from)] != 0 &&
                   nodes_[static_cast<std::size_t>(from)].sector != nodes_[n].sector;
        });
        if (entered) {
            entrances.push_back(static_cast<int>(n));
        }
    }
    return entrances;
}

float WalkGraph::BlockedLength(ps::Vector3 a, ps::Vector3 b) const {
    const float length = Across(a, b);
    const float sample = step_ * 0.25f;
    // Pieces are at most a quarter step long. At least one piece is used, so equal end points give
    // 0 rather than a division by zero.
    const int samples = std::max(1, static_cast<int>(std::ceil(length / sample)));
    float blocked = 0.0f;
    for (int k = 0; k < samples; ++k) {
        // Each piece is judged by its middle point. A length of 10 with step 2 gives 20 pieces of
        // 0.5; if 3 of them are off the streets, the result is 1.5.
        const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(samples);
        const int node = NodeAt(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
        if (node < 0 || street_[static_cast<std::size_t>(node)] == 0) {
            blocked += length / static_cast<float>(samples);
        }
    }
    return blocked;
}

} // namespace towntest
