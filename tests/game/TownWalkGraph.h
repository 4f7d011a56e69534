#pragma once
// The walkable floor of the loaded scene as the motion rules see it: a grid of points where the
// player can stand (MovePlayer lets it settle there on a floor of CollisionWorld), each with the
// sector and floor material the rules note there, joined by the walks between neighbouring
// points that MovePlayer carries out with the walk key alone, no jump. The walks are one-way:
// a drop the player walks off need not be one it can climb, and a wall that faces the street
// stops the walk into the house behind it but not the walk out.
//
// The streets are the points the player walks to from the start. The rest is floor that only a
// drift through a wall leads to (under the houses) or that nothing leads to; it counts as
// neither open ground nor a way in the measures between streets.
//
// Building the graph moves the one Player with the rules' globals (velocity, requests, gravity,
// floor material, sector): it needs CollisionWorld, SectorWorld and CollisionClump loaded and a
// Player made, and leaves those globals as the last walk left them.
//
// Thread safety: the game core's thread only, like the rules it runs.

#include "platform/scene/Math.h"

#include <vector>

namespace towntest {

struct WalkNode {
    platform::scene::Vector3 eye; // where the player's frame settles, standing
    float x = 0.0f;               // the grid point in the ground plane
    float z = 0.0f;
    int sector = 0;   // CurrentSector there
    int material = 0; // FloorMaterial there
    int column = 0;   // grid indexes
    int row = 0;
};

class WalkGraph {
public:
    // Puts the player at eye, at rest, and lets the rules move it for frames of a 60th of a
    // second with the wall and floor tests on; where it is then (PlayerOnFloor says whether it
    // stands on a floor).
    static platform::scene::Vector3 Settle(platform::scene::Vector3 eye, int frames);

    // Samples CollisionWorld's box on a grid of stepUnits, walks every neighbour pair and takes
    // the nodes walked to from the grid point nearest start (in the ground plane) as the
    // streets; no streets when the player cannot stand there.
    static WalkGraph Build(float stepUnits, platform::scene::Vector3 start);

    const std::vector<WalkNode>& Nodes() const { return nodes_; }
    // The node of the grid point nearest (x, z), or -1 where the player cannot stand.
    int NodeAt(float x, float z) const;
    int StartNode() const { return start_; }
    bool Street(int node) const { return street_[static_cast<std::size_t>(node)] != 0; }
    // The grid: columns along x, rows along z, and where their points lie in the ground plane.
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    float ColumnX(int column) const { return x0_ + static_cast<float>(column) * step_; }
    float RowZ(int row) const { return z0_ + static_cast<float>(row) * step_; }
    // The neighbours the player walks to from the node.
    const std::vector<int>& WalksFrom(int node) const {
        return out_[static_cast<std::size_t>(node)];
    }
    // Nodes the player walks to from the node (the node included), as flags by node.
    std::vector<char> ReachableFrom(int node) const;
    // Nodes from which the player walks to one of the targets, as flags by node.
    std::vector<char> Reaching(const std::vector<int>& targets) const;
    // By node, the fewest walks from it onto a street (0 on a street), -1 where none leads.
    std::vector<int> WalksToTheStreets() const;
    // The street nodes with a walk into them from a street node of another sector.
    std::vector<int> SectorEntrances() const;
    // How long the player standing at eye, facing towards, walks with the walk key alone until
    // it stands on a street (over the grid point of a street node, at its height); -1 when it
    // has not within limitSeconds.
    float SecondsOntoAStreet(platform::scene::Vector3 eye, platform::scene::Vector3 towards,
                             float limitSeconds) const;
    // The length of the straight line from a to b (in the ground plane) over which no street
    // node stands: walls, houses and slopes too steep to stand on.
    float BlockedLength(platform::scene::Vector3 a, platform::scene::Vector3 b) const;
    float StepUnits() const { return step_; }

private:
    float x0_ = 0.0f;
    float z0_ = 0.0f;
    float step_ = 1.0f;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> grid_; // node by row * columns_ + column, -1 for none
    int start_ = -1;
    std::vector<char> street_; // by node
    std::vector<WalkNode> nodes_;
    std::vector<std::vector<int>> out_; // walks from each node
    std::vector<std::vector<int>> in_;  // walks into each node
};

} // namespace towntest
