// The script compiler on arbitrary source text: a block it makes decompiles to a source that
// compiles to the same block; the decompiler also reads the raw bytes as a block.
#include <cstdlib>
#include <string_view>

#include "authoring/script_compiler.h"
#include "fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev::authoring;
    decompileScript({data, size});
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    ScriptBlock block;
    ScriptProblem problem;
    if (!tryCompileScript(source, block, problem)) return 0;
    const DecompiledScript back = decompileScript(block.bytes);
    if (!back.issues.empty()) std::abort();  // the compiler made a block it cannot read back
    ScriptBlock again;
    if (!tryCompileScript(back.source, again, problem)) std::abort();  // it does not compile
    if (again.bytes != block.bytes) std::abort();
    return 0;
}
