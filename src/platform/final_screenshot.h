// The final screenshot: the displayed picture as it was when the player ended, before the
// text screen came back, written as PNG when the machine shuts down.
#pragma once

#include <string>

#include "platform/renderer.h"
#include "platform/run_end.h"

namespace zev {

class FinalScreenshot final : public RunEndListener {
  public:
    explicit FinalScreenshot(std::string path) : path_(std::move(path)) {}

    void playerEnds(const Machine& machine) override;
    void machineShutsDown(Machine& machine) override;

  private:
    std::string path_;
    Frame frame_;
    bool captured_ = false;
};

}  // namespace zev
