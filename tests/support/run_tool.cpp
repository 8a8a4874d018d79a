#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace varnelo::test {

ToolRun RunTool(const std::vector<std::string>& args, bool quiet) {
    ToolRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A file rather than a second pipe: nothing can block while only one pipe is drained.
    FILE* err = quiet ? nullptr : std::tmpfile();
    if (err != nullptr) {
        fcntl(fileno(err), F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    } else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
            run.out.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    close(out[0]);
    if (err != nullptr) {
        std::rewind(err);
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
            run.err.append(buffer, got);
        std::fclose(err);
    }
    return run;
}

std::set<std::string> TrashListedInside(const std::string& root) {
    const ToolRun listed = RunTool({"trash-list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::set<std::string> paths;
    // "YYYY-MM-DD HH:MM:SS /original/path", one item a line.
    const std::string inside = root + "/";
    for (std::size_t start = 0; start < listed.out.size();) {
        std::size_t end = listed.out.find('\n', start);
        if (end == std::string::npos) end = listed.out.size();
        const std::string_view line(listed.out.data() + start, end - start);
        if (const std::size_t at = line.find(inside); at != std::string_view::npos)
            paths.emplace(line.substr(at));
        start = end + 1;
    }
    return paths;
}

}  // namespace varnelo::test
