// AddressSanitizer's defaults for every fuzz target. A run frees little, so a 16 MiB
// quarantine still holds what one input frees and catches its late uses; the default 256 MiB
// spreads the allocations of many inputs over memory the machine must fault in afresh,
// which costs a whole-player target half its time and a gigabyte of RSS. Every allocation
// records the stack that made it: ten frames name the code under test (a report's own stack
// stays whole), where the default thirty reach down into libFuzzer's loop on every call and
// cost a reader that allocates per line a third of its time.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:malloc_context_size=10";
}
