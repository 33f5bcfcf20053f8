// A second probeValue returning 2, the one RTLD_NEXT should find.
extern "C" __attribute__((visibility("default"))) int probeValue() {
    return 2;
}
