// A whole run of an arbitrary script inside a valid task set (a map and a picture of every
// video mode entry), fed by a short replay, in virtual time, with a bounded statement count.
//
// Input: one byte of flags, then the script. Flag bit 0 clear: the script is source text,
// compiled as the authoring tools compile it; set: the bytes are the unpacked ScriptBlock
// itself. Bit 1: debug mode. Bit 2: streaming mode.
#include <optional>
#include <vector>

#include "authoring/container_writer.h"
#include "fuzz_player.h"

namespace {

using namespace zev;

constexpr const char* kReplay =
    "type cat\nkey Enter\nclick cell 85\ntype ok\nkey Tab\nkey Enter\nline 21\nline abc\n"
    "rclick cell 170\nkey Esc\n";

// The blocks behind the script: a map, a picture of each entry and a second script.
const std::vector<uint8_t>& otherBlocks() {
    static const std::vector<uint8_t> blocks = [] {
        authoring::ContainerWriter w("fuzz");
        w.addBlock('B', "m", test::sampleMap());
        w.addBlock('A', "wide", test::samplePicture(1, 2, 4, 20, 30));
        w.addBlock('A', "ega", test::samplePicture(0, 0, 0, 24, 16));
        w.addBlock('A', "lin", test::samplePicture(2, 10, 10, 64, 20));
        w.addBlock('A', "herc", test::samplePicture(3, 0, 8, 10, 10));
        w.addBlock('A', "mono", test::samplePicture(4, 0, 0, 90, 24));
        w.addScript("next", "print \"next\"\n");
        return fuzz::blocksOf(w);
    }();
    return blocks;
}

std::optional<std::vector<uint8_t>> scriptBlock(uint8_t flags, std::span<const uint8_t> body) {
    if (flags & 1) return std::vector<uint8_t>(body.begin(), body.end());
    try {
        const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
        return authoring::compileScript(text).bytes;
    } catch (const authoring::ScriptCompileError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::optional<std::vector<uint8_t>> block = scriptBlock(data[0], {data + 1, size - 1});
    if (!block) return 0;
    // The first script block of the file runs first.
    authoring::ContainerWriter w("fuzz");
    authoring::RawBlock main;
    main.name = "main";
    main.data = fuzz::storedStream(*block, 32767, 32767);
    main.unpackedSize = static_cast<uint32_t>(block->size());
    w.addRawBlock(main);
    w.appendBytes(otherBlocks());
    const uint64_t memory = (data[0] & 4) ? w.bytes().size() + 262144 : uint64_t{1} << 30;
    static const ReplayScript replay = fuzz::parsedReplay(kReplay);
    fuzz::playTaskSet(w.bytes(), replay, data[0] & 2, memory);
    return 0;
}
