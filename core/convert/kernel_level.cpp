// Which kernel level conversions run: the widest the processor has, unless a test or a
// benchmark asks for a narrower one.
#include "convert/plane_kernels.h"

namespace vx::core {

namespace {

bool detect(KernelLevel level) {
    __builtin_cpu_init();
    switch (level) {
    case KernelLevel::Baseline: return true;
    case KernelLevel::Avx2: return __builtin_cpu_supports("avx2");
    case KernelLevel::Wide:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

KernelLevel g_chosen = detectedKernelLevel();

} // namespace

bool kernelLevelRuns(KernelLevel level) {
    static const bool runs[] = {detect(KernelLevel::Baseline), detect(KernelLevel::Avx2),
                                detect(KernelLevel::Wide)};
    return runs[int(level)];
}

KernelLevel runnableKernelLevel(KernelLevel level) {
    while (level != KernelLevel::Baseline && !kernelLevelRuns(level))
        level = KernelLevel(int(level) - 1);
    return level;
}

KernelLevel detectedKernelLevel() {
    static const KernelLevel level = runnableKernelLevel(KernelLevel::Wide);
    return level;
}

KernelLevel activeKernelLevel() { return g_chosen; }

void chooseKernelLevel(KernelLevel level) { g_chosen = runnableKernelLevel(level); }

} // namespace vx::core
