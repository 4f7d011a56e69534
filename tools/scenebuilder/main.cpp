// scenebuilder DESCRIPTION OUTPUT: writes the world, clump, spline or texture dictionary that
// the description file names (format: SceneBuilder.h) to OUTPUT in the scene kit's format.

#include "tools/scenebuilder/SceneBuilder.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenebuilder DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "scenebuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    platform::scene::RegisterImageFormat("png");
    platform::scene::RegisterImageFormat("bmp");
    scenebuilder::SceneBuilder builder;
    std::string error;
    if (!builder.Parse(text.str(), &error) || !builder.Write(argv[2], &error)) {
        std::fprintf(stderr, "scenebuilder: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
