// Asks, from a library, for the next definition of a function that this library defines
// itself, as wrapper libraries do: the answer must be the definition of the library loaded
// after it (2), whatever library stands in for dlsym.
#include <cstdio>

extern "C" int probeNextValue();

int main() {
    std::printf("next value %d\n", probeNextValue());
    return 0;
}
