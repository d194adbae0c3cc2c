// Shared pieces of the end-to-end case tables: one run of a container, and case names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "player_rig.h"

namespace zev::test {

// Runs the container as t.zev, fed by the replay where there is one.
inline PlayerRun runContainer(const Bytes& container, const std::string& replay = {}) {
    RunSetup setup;
    setup.files["t.zev"] = container;
    setup.replay = replay;
    return runPlayer(setup);
}

// Names each instance of a table after its case's name field.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace zev::test
