#include "resources/LauncherForm.h"

namespace resources {

// The form's colour is "none"; a window always has one, and black is what shows around the
// label.
const LauncherFormResource kTForm1 = {
    "TFORM1",    "Form1",
    312,         238,
    {0, 0, 0},   19,
    96,          276,
    24,          "Umbrivane is powered by:",
    {0, 0, 0},   {255, 255, 255},
    19,          true,
    0,           0,
    29,          240,
    "rwpwr.mpg", true,
    4000,        12000,
};

} // namespace resources
