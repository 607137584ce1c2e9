// The runner's choice of scene graph, for every kind of display it can meet.
#include <gtest/gtest.h>

#include "linux/runner/scene_graph_choice.h"

namespace sorvella::runner {
namespace {

// One row of the table: a label printed on failure, the surroundings handed to chooseSceneGraph
// and the answer it must give.
struct Case {
  const char* what;
  GraphicsEnvironment env;
  SceneGraph expected;
};

constexpr SceneGraph kSoftware = SceneGraph::Software;
constexpr SceneGraph kOpenGl = SceneGraph::OpenGL;
// Default is the answer expected in the rows where userChoseRenderer is set: the runner then
// imposes neither of the other two.
constexpr SceneGraph kUsers = SceneGraph::Default;

GraphicsEnvironment x11(bool direct) {
  GraphicsEnvironment env;
  env.platform = QStringLiteral("xcb");
  env.x11DirectRendering = direct;
  return env;
}

// Leaves x11DirectRendering at its default, as x11() does with renderNodeOpenable, so a row sets
// just the probe that belongs to its platform.
GraphicsEnvironment display(const char* platform, bool renderNode) {
  GraphicsEnvironment env;
  env.platform = QString::fromLatin1(platform);
  env.renderNodeOpenable = renderNode;
  return env;
}

// Takes the environment by value and returns the changed copy, so calls nest:
// with(with(x11(false), userRenderer), mesaSoftware) has both flags set and direct rendering off.
template <typename Change>
GraphicsEnvironment with(GraphicsEnvironment env, Change change) {
  change(env);
  return env;
}

TEST(SceneGraphChoice, FollowsWhatTheDisplayOffersAndTheUsersChoice) {
  const auto userRenderer = [](GraphicsEnvironment& e) { e.userChoseRenderer = true; };
  const auto mesaSoftware = [](GraphicsEnvironment& e) { e.openGlForcedToSoftware = true; };
  // The probe for the other kind of display says nothing about this one.
  const auto renderNodeToo = [](GraphicsEnvironment& e) { e.renderNodeOpenable = true; };
  // The combined rows fix the precedence. A user's renderer wins over forced software, and forced
  // software wins over a display that could do OpenGL. The offscreen row expects software although
  // its render node opens, so an openable node alone is not enough: the platform counts too.
  const Case cases[] = {
      {"X server with direct rendering", x11(true), kOpenGl},
      {"X server without (Xvfb, Xvnc, remote X)", x11(false), kSoftware},
      {"X server without, though a render node opens", with(x11(false), renderNodeToo), kSoftware},
      {"X server with, LIBGL_ALWAYS_SOFTWARE", with(x11(true), mesaSoftware), kSoftware},
      {"Wayland with a render node", display("wayland", true), kOpenGl},
      {"Wayland (EGL plugin) with a render node", display("wayland-egl", true), kOpenGl},
      {"Wayland without", display("wayland", false), kSoftware},
      {"Wayland with, LIBGL_ALWAYS_SOFTWARE", with(display("wayland", true), mesaSoftware),
       kSoftware},
      {"KMS with a render node", display("eglfs", true), kOpenGl},
      {"offscreen", display("offscreen", true), kSoftware},
      {"VNC", display("vnc", false), kSoftware},
      {"user's renderer on an X server without", with(x11(false), userRenderer), kUsers},
      {"user's renderer on an X server with", with(x11(true), userRenderer), kUsers},
      {"user's renderer, LIBGL_ALWAYS_SOFTWARE", with(with(x11(false), userRenderer), mesaSoftware),
       kUsers},
  };
  for (const Case& c : cases) {
    // Compared as int so that a failure prints plain numbers; the label tells which row it was.
    EXPECT_EQ(int(chooseSceneGraph(c.env)), int(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace sorvella::runner
