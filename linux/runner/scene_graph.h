// Picks the main window's scene graph for this machine (linux/runner/scene_graph_choice.h).
#pragma once

namespace sorvella::runner {

// After the application is made, before the first window.
void chooseSceneGraphForThisMachine();

}  // namespace sorvella::runner
