// vxcapture: runs an unmodified OpenGL program with the capture library preloaded, so that
// every frame it draws is shown in the volumetric display's emulator, and reports at the end
// what was captured.
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "capture_options.h"
#include "status_record.h"
#include "vx.h"

namespace {

namespace fs = std::filesystem;
using vx::capture::Options;

// Printed to stdout by --help; the exit statuses it promises are the ones main returns, with 127
// and 126 added when the program cannot be found or executed.
const char *kHelp =
    "usage: vxcapture [options] -- PROGRAM [ARGS...]\n"
    "\n"
    "Runs an OpenGL program as it is and shows every frame it draws in the volumetric\n"
    "display's emulator: at each buffer swap its colour and depth buffers are read back and\n"
    "spread over the 20 planes by depth. Programs that draw with GLX (directly, or through\n"
    "SDL, GLFW and the like) are captured; only the program's first window is.\n"
    "\n"
    "options:\n"
    "  --near N, --far F  the program's near and far clip planes (give both); without them\n"
    "                     they are read from its projection matrix where it has a\n"
    "                     fixed-function perspective one\n"
    "  --scan METHOD      how depth is spread over the planes: skip-farthest (default: from\n"
    "                     the nearest to the farthest drawn depth), min-max (the background\n"
    "                     included), blank-far (nearest depth to the far plane), fixed (near\n"
    "                     plane to far plane)\n"
    "  --every N          capture every Nth swap only (default 1)\n"
    "  --offscreen        run the emulator without a window\n"
    "  --snapshots DIR    write a PNG picture of the emulator into DIR every second\n"
    "  --frames N         end the program after N captured frames\n"
    "  --mvd FILE         at the end, save the last captured frame as an MVD file\n"
    "  --help, --version\n"
    "\n"
    "Closing the emulator window stops capturing and the program runs on; the emulator's\n"
    "File > Exit ends the program. At the end vxcapture reports the frames seen, converted\n"
    "and dropped (those that came while the kit was busy). Exit status: the program's; 2 for\n"
    "a wrong command line; 1 when the program cannot be run.\n";

// 2 is for command-line mistakes and 1 for anything else vxcapture itself cannot do.
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

// Returns kExitUsage so that each parsing step in main can return its result directly.
int usageError(const std::string &text) {
    std::fprintf(stderr, "vxcapture: %s; see vxcapture --help\n", text.c_str());
    return kExitUsage;
}

// The status can be overridden: main passes 127 when the program is not found, as a shell would.
int failure(const std::string &text, int status = kExitFailed) {
    std::fprintf(stderr, "vxcapture: %s\n", text.c_str());
    return status;
}

// The capture library: beside the kit's other libraries once installed, in the build tree's
// capture folder while building.
std::string findLibrary() {
    // /proc/self/exe names vxcapture's own binary. If it cannot be read, the empty result makes
    // main report the library as missing.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path dir = self.parent_path();
    // The installed layout is tried first, then the build tree. weakly_canonical folds the ".."
    // parts, so LD_PRELOAD receives a plain absolute path.
    for (const fs::path &candidate : {dir / VXCAPTURE_LIBDIR_FROM_BINDIR / "libvxcapture.so",
                                      dir / ".." / "capture" / "libvxcapture.so"}) {
        if (fs::exists(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return {};
}

// The file execvp would run for `program`, or empty.
std::string findProgram(const std::string &program) {
    // As with execvp, a name containing a slash is not searched for; main then only checks that it
    // exists.
    if (program.find('/') != std::string::npos) return program;
    const char *path = std::getenv("PATH");
    // Used only when PATH is unset.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The "<=" lets a trailing colon produce one last empty entry, which stands for the current
    // directory. For "/bin:", the loop tries "/bin" and then "." (start 5 equals size 5) and stops
    // at start 6.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        // The stat check skips directories, which also pass the X_OK test.
        if (access(candidate.c_str(), X_OK) == 0) {
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

enum class Kind { Elf64, Elf32, Script, Other };

// Only the first EI_NIDENT bytes are read. A "#!" needs two of them, while an ELF header needs all
// of them. An unreadable file is Other, and any ELF class other than 32-bit counts as Elf64.
Kind kindOf(const std::string &file) {
    unsigned char head[EI_NIDENT] = {};
    FILE *f = std::fopen(file.c_str(), "rb");
    if (!f) return Kind::Other;
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got >= 2 && head[0] == '#' && head[1] == '!') return Kind::Script;
    if (got < EI_NIDENT || std::memcmp(head, ELFMAG, SELFMAG) != 0) return Kind::Other;
    return head[EI_CLASS] == ELFCLASS32 ? Kind::Elf32 : Kind::Elf64;
}

// Read by forwardSignal; while it is 0 (before fork) a forwarded signal is dropped.
pid_t g_child = 0;

void forwardSignal(int sig) {
    if (g_child > 0) kill(g_child, sig);
}

// The record lives in a memfd mapped MAP_SHARED. Without MFD_CLOEXEC the descriptor survives the
// child's exec, so the child can write its counts into the same memory the parent reads after
// waitpid. Placement new constructs the record in that memory.
vx::capture::StatusRecord *makeStatus(int &fd) {
    fd = memfd_create("vxcapture-status", 0);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, sizeof(vx::capture::StatusRecord)) != 0) return nullptr;
    void *memory =
        mmap(nullptr, sizeof(vx::capture::StatusRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    return new (memory) vx::capture::StatusRecord;
}

} // namespace

// Options end at "--" or at the first argument that does not start with '-'. Either way, first is
// left pointing at the program.
int main(int argc, char **argv) {
    Options options;
    int first = 1;
    for (; first < argc; ++first) {
        std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("vxcapture %d.%d.%d\n", VX_VERSION_MAJOR, VX_VERSION_MINOR,
                        VX_VERSION_PATCH);
            return 0;
        }
        // A lone "-" also counts as the program.
        if (arg.size() < 2 || arg[0] != '-') break; // the program
        // Single-dash options other than -h are rejected.
        if (arg.compare(0, 2, "--") != 0) return usageError(arg + ": unknown option");
        // Both "--name value" and "--name=value" are accepted; only the first '=' splits them.
        std::string name = arg.substr(2), value;
        const bool inlineValue = name.find('=') != std::string::npos;
        if (inlineValue) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
        }
        if (name == "offscreen") {
            if (inlineValue) return usageError("--offscreen takes no value");
            value = "1";
        } else if (name == "status-fd") {
            return usageError(arg + ": unknown option");
        } else if (!inlineValue) {
            if (first + 1 >= argc) return usageError("--" + name + " needs a value");
            value = argv[++first];
        }
        std::string error;
        if (!vx::capture::setOption(options, name, value, error)) return usageError(error);
    }
    std::string error;
    // Checks the options against each other once all of them are known.
    if (!vx::capture::checkOptions(options, error)) return usageError(error);
    if (first >= argc) return usageError("no program given");

    const std::string program = argv[first];
    const std::string programName = fs::path(program).filename().string();
    const std::string file = findProgram(program);
    // 127 is the status a shell gives for a command it cannot find.
    if (file.empty() || access(file.c_str(), F_OK) != 0)
        return failure(program + ": program not found", 127);
    const Kind kind = kindOf(file);
    // Scripts and other files are let through, and execv decides whether they run.
    if (kind == Kind::Elf32)
        return failure(program + " is a 32-bit program; vxcapture captures 64-bit programs only");

    const std::string library = findLibrary();
    if (library.empty())
        return failure("the capture library libvxcapture.so is not where it was installed");

    std::error_code ec;
    // Made absolute against vxcapture's own working directory before the child inherits them.
    if (!options.mvdPath.empty()) options.mvdPath = fs::absolute(options.mvdPath, ec).string();
    if (!options.snapshotDir.empty())
        options.snapshotDir = fs::absolute(options.snapshotDir, ec).string();

    int statusFd = -1;
    vx::capture::StatusRecord *status = makeStatus(statusFd);
    if (!status)
        return failure(std::string("no shared memory for the report: ") + std::strerror(errno));
    // Handed to the child through the environment that environmentOf builds.
    options.statusFd = statusFd;

    const char *preload = std::getenv("LD_PRELOAD");
    // Any LD_PRELOAD the user already set is kept, with the capture library appended.
    const std::string preloads =
        preload && *preload ? std::string(preload) + ":" + library : library;
    setenv("LD_PRELOAD", preloads.c_str(), 1);
    for (const auto &[name, value] : vx::capture::environmentOf(options))
        setenv(name.c_str(), value.c_str(), 1);

    // Flushing before fork keeps buffered stdio output from being written by both processes.
    std::fflush(nullptr);
    g_child = fork();
    if (g_child < 0)
        return failure(std::string("cannot start the program: ") + std::strerror(errno));
    if (g_child == 0) {
        // argv is null-terminated, so the program gets its arguments with argv[0] as typed, while
        // the resolved file is what runs.
        execv(file.c_str(), argv + first);
        // Shell conventions apply: 127 for a missing file, 126 for any other exec failure. _exit
        // skips the copied stdio buffers and atexit handlers.
        const int code = errno == ENOENT ? 127 : 126;
        std::fprintf(stderr, "vxcapture: %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(code);
    }
    // Only the parent's descriptor is closed; the mapping stays valid and the child keeps its own
    // copy.
    close(statusFd);

    // Ctrl-C reaches the program, which decides; vxcapture stays to report.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    // SIGTERM and SIGHUP sent to vxcapture alone are passed on to the program. No SA_RESTART is
    // set, so they interrupt waitpid with EINTR.
    struct sigaction forward {};
    forward.sa_handler = forwardSignal;
    sigaction(SIGTERM, &forward, nullptr);
    sigaction(SIGHUP, &forward, nullptr);

    int wstatus = 0;
    // Retries after EINTR; any other error abandons the report.
    while (waitpid(g_child, &wstatus, 0) < 0) {
        if (errno != EINTR)
            return failure(std::string("lost the program: ") + std::strerror(errno));
    }

    // The counts are read from the shared record the child filled in.
    std::string line =
        vx::capture::summaryLine(*status, programName, options.every, options.mvdPath);
    // The hint is added only when a script produced no frames at all.
    if (kind == Kind::Script && status->seen.load() == 0)
        line += " (" + programName +
                " is a script: only its own process is captured; run the program it starts "
                "directly)";
    std::fprintf(stderr, "%s\n", line.c_str());

    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // 128 plus the signal number, as shells report it.
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return kExitFailed;
}
