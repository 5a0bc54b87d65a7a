#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Runs a program to its end with arguments, a working folder and changes to
// the environment (a value of nullptr removes the variable), and returns its
// exit status; -1 when it has not ended within the timeout (it is killed
// then, so no test leaves it behind). Standard output and error go to the
// files named, when they are.
inline int RunProgram(const std::vector<std::string>& argv, const std::string& workingDir,
                      const std::map<std::string, const char*>& environment, std::chrono::seconds timeout,
                      const std::string& outputFile = {}, const std::string& errorFile = {})
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!environment.count(name))
            entries.push_back(entry);
    }
    for (const auto& [name, value] : environment) {
        if (value)
            entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    for (const auto& [fd, file] : {std::pair{STDOUT_FILENO, &outputFile}, std::pair{STDERR_FILENO, &errorFile}}) {
        if (!file->empty())
            posix_spawn_file_actions_addopen(&actions, fd, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

struct programOutput {
    int status = -1;     // as RunProgram returns it
    std::string output;  // what it wrote to standard output
    std::string error;   // and to standard error
};

// RunProgram, keeping what the program writes (in files, so a program that
// writes much never blocks on a full pipe).
inline programOutput RunProgramForOutput(const std::vector<std::string>& argv, const std::string& workingDir,
                                         const std::map<std::string, const char*>& environment,
                                         std::chrono::seconds timeout)
{
    char folder[] = "/tmp/kelmarind-run-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string outputFile = std::string(folder) + "/output";
    const std::string errorFile = std::string(folder) + "/error";
    programOutput run;
    run.status = RunProgram(argv, workingDir, environment, timeout, outputFile, errorFile);
    for (const auto& [file, text] : {std::pair{&outputFile, &run.output}, std::pair{&errorFile, &run.error}}) {
        std::ifstream in(*file, std::ios::binary);
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(file->c_str());
    }
    rmdir(folder);
    return run;
}
