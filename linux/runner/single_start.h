// One Sorvella per catalogue: a second start on the same catalogue folder brings the running
// window forward and ends with status 0.
#pragma once

#include <optional>

class QQuickWindow;

namespace sorvella::runner {

class SingleStart {
 public:
  SingleStart();
  ~SingleStart();
  SingleStart(const SingleStart&) = delete;
  SingleStart& operator=(const SingleStart&) = delete;

  // Claims the catalogue before anything is loaded; the exit status when this start should end
  // at once (another Sorvella runs on it), else none.
  std::optional<int> claim();
  // From now on a later start raises `window`.
  void raiseOnRequest(QQuickWindow* window);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace sorvella::runner
