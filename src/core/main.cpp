#include <cstdio>

int main() {
    std::puts("zevp: under construction");
    return 0;
}
