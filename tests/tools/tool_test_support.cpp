/*
 * Helpers for tests that run the vxtool program and check what it leaves behind. spawn starts a
 * program with some environment variables replaced or added, sends its stdout and stderr into
 * temporary files, waits for it to end, and returns the exit status and both streams in an
 * Outcome. vxtool points spawn at the tool's binary. readPng decodes a PNG into packed 8-bit RGB,
 * using stb_image on Windows and libpng elsewhere. ToolTest makes a fresh temporary directory in
 * SetUp and removes it in TearDown, and its write and read helpers resolve names inside that
 * directory, so they need SetUp to have run first.
 */
#include "tool_test_support.h"

#if defined(_WIN32)
#include <windows.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#else
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "vxUtil.h"

namespace tooltest {

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string.
std::string slurp(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string Outcome::errorLine() const {
    // Yields a result only when err holds exactly one line ending in '\n', for example "bad
    // file\n" gives "bad file", while "", "a" and "a\nb\n" all give an empty string.
    if (err.empty() || err.back() != '\n' || err.find('\n') != err.size() - 1) return {};
    return err.substr(0, err.size() - 1);
}

#if defined(_WIN32)
// One argument as the program's command-line parser reads it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
std::string quoteArgument(const std::string &arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Example: the argument x\" becomes "x\\\"", because the one backslash before the quote
        // turns into three and the quote is then read literally.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// The variables of `env` change the environment; DISPLAY means nothing to Windows programs
// (Windows always has a screen, and Wine needs its display), so it is left alone. Lines of the
// two streams end in "\n" alone.
Outcome spawn(const std::string &program, const std::vector<std::string> &args,
          const std::vector<std::string> &env) {
    std::vector<std::string> changes;
    for (const auto &change : env)
        if (change.rfind("DISPLAY=", 0) != 0) changes.push_back(change);
    std::string block;
    if (char *strings = GetEnvironmentStringsA()) {
        for (const char *e = strings; *e; e += std::strlen(e) + 1) {
            // The search for '=' starts at index 1, so hidden entries whose name itself begins
            // with '=' keep their full name.
            const std::string entry = e, name = entry.substr(0, entry.find('=', 1));
            bool replaced = false;
            // Any inherited variable whose name matches a change is left out, so the change
            // replaces it instead of appearing twice.
            for (const auto &change : changes) replaced |= change.substr(0, change.find('=')) == name;
            if (!replaced) block += entry + '\0';
        }
        FreeEnvironmentStringsA(strings);
    }
    for (const auto &change : changes) block += change + '\0';
    // The extra NUL ends the block, which CreateProcessA reads as a list of NUL-terminated
    // strings.
    block += '\0';

    std::string line = quoteArgument(program);
    for (const auto &a : args) line += " " + quoteArgument(a);
    const std::string dir = fs::temp_directory_path().string();
    // Process id plus tick count keeps the file names apart across processes and across calls.
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    const std::string outName = dir + "\\vxtool-out-" + id, errName = dir + "\\vxtool-err-" + id;
    // The handles are inheritable, and CreateProcessA is called with inheritance on, so the child
    // can write to both files.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out = CreateFileA(outName.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(errName.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    Outcome run;
    // If the process cannot be started, exitStatus keeps the value Outcome starts with, and the
    // two output files are still read.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, block.data(), nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitStatus = int(code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // The handles are closed only after the child has exited, so the files hold all of its output
    // before they are read back.
    CloseHandle(out);
    CloseHandle(err);
    // Drops every '\r', so CRLF line endings come back as "\n".
    auto text = [](const std::string &file) {
        std::string s = slurp(file), t;
        for (char c : s)
            if (c != '\r') t += c;
        return t;
    };
    run.out = text(outName);
    run.err = text(errName);
    std::error_code ignored;
    fs::remove(outName, ignored);
    fs::remove(errName, ignored);
    return run;
}
#else
Outcome spawn(const std::string &program, const std::vector<std::string> &args,
          const std::vector<std::string> &env) {
    std::vector<std::string> environment;
    // The child gets this process's environment minus every name that env overrides; the overrides
    // are added at the end.
    for (char **e = environ; *e; ++e) {
        std::string entry = *e, name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto &change : env) replaced |= change.substr(0, change.find('=')) == name;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());

    // argv[0] is the program itself, and both arrays end in nullptr; they point into strings that
    // must stay alive until posix_spawnp returns.
    std::vector<char *> argv{const_cast<char *>(program.c_str())}, envp;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    // mkstemp rewrites the XXXXXX part in place, so these arrays then hold the real paths used by
    // slurp and unlink.
    char outName[] = "/tmp/vxtool-out-XXXXXX", errName[] = "/tmp/vxtool-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports -1.
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Only the parent's descriptors are closed here; the child wrote through its own dup2 copies.
    close(outFd);
    close(errFd);
    run.out = slurp(outName);
    run.err = slurp(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

#endif

Outcome vxtool(const std::vector<std::string> &args, const std::vector<std::string> &env) {
#if defined(_WIN32)
    // vxtool.exe lies beside this program.
    char self[MAX_PATH];
    std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    // If the path has no separator, npos + 1 wraps to 0 and only "vxtool.exe" is used.
    return spawn(path.substr(0, path.find_last_of("\\/") + 1) + "vxtool.exe", args, env);
#else
    return spawn(VXTOOL_PATH, args, env);
#endif
}

std::size_t Png::nonBlack() const {
    std::size_t n = 0;
    // A pixel counts when any of its three channels is nonzero; the i + 2 bound ignores a trailing
    // partial pixel.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) n += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    return n;
}

Png readPng(const std::string &path) {
    Png png;
#if defined(_WIN32)
    int channels = 0;
    // Asking for 3 components makes stb_image convert to RGB whatever the file holds; channels
    // only reports the file's own count.
    stbi_uc *pixels = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (!pixels) return png;
    png.rgb.assign(pixels, pixels + std::size_t(png.width) * png.height * 3);
    stbi_image_free(pixels);
    png.ok = true;
#else
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    // The format is set after the header is read, so finish_read converts to RGB and
    // PNG_IMAGE_SIZE gives width * height * 3.
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows are packed with no padding.
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return png;
    }
    png.ok = true;
    png.width = int(image.width);
    png.height = int(image.height);
#endif
    return png;
}

std::uint32_t word(unsigned r, unsigned g, unsigned b, unsigned z) {
    // Keeps the top 5 bits of each colour and a 10-bit depth, for example r=255, g=0, b=0, z=0x3FF
    // gives 0xF80003FF; the cleared low bits of b leave room for z's bits 8 and 9.
    return (r & 0xF8u) << 24 | (g & 0xF8u) << 16 | (b & 0xF8u) << 8 | ((z >> 8) & 3u) << 8 |
           (z & 0xFFu);
}

// Reverses the depth part of word; a depth above 1023 has lost its high bits, for example 0x4FF
// comes back as 0xFF.
unsigned packedZOf(std::uint32_t w) { return ((w >> 8) & 3u) << 8 | (w & 0xFFu); }

void ToolTest::SetUp() {
#if defined(_WIN32)
    std::random_device random;
    dir_ = (fs::temp_directory_path() / ("vxtool-test-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(random())))
               .string();
    // create_directory returns false if the directory already exists, which stops the test.
    ASSERT_TRUE(fs::create_directory(dir_));
#else
    char name[] = "/tmp/vxtool-test-XXXXXX";
    // mkdtemp creates the directory and writes its real name into name.
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
#endif
}

void ToolTest::TearDown() { fs::remove_all(dir_); }

// With the system's own separator, as the tool writes the paths it makes.
std::string ToolTest::path(const std::string &name) const { return (fs::path(dir_) / name).string(); }

bool ToolTest::exists(const std::string &name) const { return fs::exists(path(name)); }

std::string ToolTest::writeMvd(const std::string &name, int packing, int w, int h, int d,
                               const Words &words, const char *comment) {
    // EXPECT rather than ASSERT lets the test go on, and the path is returned even if saving
    // failed.
    EXPECT_EQ(vxUtilSaveMVDFile(path(name).c_str(), packing, w, h, d, words.data(), comment),
              VX_OK);
    return path(name);
}

std::string ToolTest::writeTga(const std::string &name, int w, int h, const Bytes &rgbz,
                               const char *comment) {
    const unsigned short unused = 0;
    EXPECT_EQ(vxUtilSaveBufferAsTGA(path(name).c_str(), w, h, VX_FORMAT_RGBZ, rgbz.data(),
                                    &unused, comment),
              VX_OK);
    return path(name);
}

std::string ToolTest::writeRaw(const std::string &base, int w, int h, int d, const Bytes &grey) {
    char name[512] = {};
    // Returns the file name vxUtilSaveRAW wrote into the zeroed buffer, not path(base).
    EXPECT_EQ(vxUtilSaveRAW(path(base).c_str(), 0, w, h, d, grey.data(), sizeof name, name),
              VX_OK);
    return name;
}

std::string ToolTest::writeBytes(const std::string &name, const Bytes &bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return path(name);
}

Bytes ToolTest::readBytes(const std::string &name) const {
    std::string s = slurp(path(name));
    return Bytes(s.begin(), s.end());
}

} // namespace tooltest
