// The score declaration a task set may carry: a FileHeader of its own right behind the
// first one, so that the block walk skips it in both loading modes and no block is added.
// It is told apart from other FileHeaders by its version tag; its text field holds
// "NAME MAX [PASS]" in CP866.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zev {

inline constexpr uint32_t kScoreHeaderOffset = 80;        // behind the first FileHeader
inline constexpr char kScoreVersionTag[] = "zevscore_1";  // 10 bytes, where "zevm_0.01 " stands

struct ScoreDeclaration {
    std::string variable;         // CP866, as the scripts write it
    int32_t max = 0;              // above 0
    std::optional<int32_t> pass;  // 0 to max
};

// The 80-byte header; the declaration's text must fit 63 bytes.
std::vector<uint8_t> encodeScoreHeader(const ScoreDeclaration& score);
// The declaration when the 80 bytes are a score header that reads back whole.
std::optional<ScoreDeclaration> decodeScoreHeader(std::span<const uint8_t> header);

}  // namespace zev
