// Stands in for the T-states test on machines without libz80ex: reports the
// test as skipped (CTest's SKIP_RETURN_CODE).
#include <cstdio>

int main() {
    std::puts("libz80ex not installed: skipped");
    return 77;
}
