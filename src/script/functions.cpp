/*
 * Holds the signatures of the built-in functions, where a row's place is the function's number:
 * val is 0, string is 24.
 */
#include "script/functions.h"

namespace zev {
namespace {

constexpr ValueKind N = ValueKind::Number;
constexpr ValueKind S = ValueKind::String;

}  // namespace

// Moving a row renumbers functions. Argument slots beyond argumentCount are zero-filled and carry
// no meaning, so readers must stop at the count.
const BuiltinSignature kBuiltins[kFunctionCount] = {
    {"val", N, 1, {S}},       {"str", S, 1, {N}},          {"instr", N, 2, {S, S}},
    {"sqr", N, 1, {N}},       {"ln", N, 1, {N}},           {"log", N, 1, {N}},
    {"exp", N, 1, {N}},       {"instrn", N, 3, {S, S, N}}, {"chr", S, 1, {N}},
    {"len", N, 1, {S}},       {"abs", N, 1, {N}},          {"rnd", N, 1, {N}},
    {"sgn", N, 1, {N}},       {"asc", N, 1, {S}},          {"ent", N, 0, {}},
    {"mid", S, 3, {S, N, N}}, {"lan", N, 0, {}},           {"cut", S, 2, {S, N}},
    {"bin", S, 1, {N}},       {"hex", S, 1, {N}},          {"left", S, 2, {S, N}},
    {"oct", S, 1, {N}},       {"right", S, 2, {S, N}},     {"space", S, 1, {N}},
    {"string", S, 2, {S, N}},
};

}  // namespace zev
