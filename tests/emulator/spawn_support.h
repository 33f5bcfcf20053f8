// Runs a program as a process of its own (posix_spawnp, never a bare fork: the OpenGL driver
// runs threads; CreateProcess on Windows) and collects its standard output and exit status.
#pragma once

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace emutest {

#if defined(_WIN32)
// One argument as the program's command-line parser reads it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
inline std::string quoteArgument(const std::string &arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// `status` receives the process's exit code. Lines of the output end in "\n" alone.
inline std::string runProcess(const std::vector<std::string> &args, int &status) {
    status = -1;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return "pipe failed";
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::string line;
    for (const std::string &a : args) line += (line.empty() ? "" : " ") + quoteArgument(a);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(write);
    std::string text;
    char buffer[256];
    for (DWORD n = 0; ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        for (DWORD i = 0; i < n; ++i)
            if (buffer[i] != '\r') text += buffer[i];
    CloseHandle(read);
    if (!started) return "spawn failed";
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    status = int(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return text;
}

inline bool exitedNormally(int status) { return status >= 0; }
inline int exitCode(int status) { return status; }

// A file named relative to the folder of this test's own executable.
inline std::string besideThisProgram(const char *file) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, n);
    full = full.substr(0, full.find_last_of("\\/") + 1) + file;
    for (char &c : full)
        if (c == '/') c = '\\';
    return full;
}
#else
inline std::string runProcess(const std::vector<std::string> &args, int &status) {
    status = -1;
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    if (spawned != 0) return "spawn failed";
    waitpid(pid, &status, 0);
    return text;
}

inline bool exitedNormally(int status) { return WIFEXITED(status); }
inline int exitCode(int status) { return WEXITSTATUS(status); }
#endif

// The helper process of the emulator tests.
inline std::string helperProgram() {
#if defined(_WIN32)
    return besideThisProgram("emulator_helper.exe");
#else
    return VX_HELPER;
#endif
}

} // namespace emutest
