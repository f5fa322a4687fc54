#pragma once
// The built petalon command run as a child process in a folder of its own, for end-to-end tests.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace petalon::test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("petalon-e2e-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file(const std::string& name, const std::string& content) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  // Runs petalon with args (and stdin from a file when given), in the test's folder.
  Outcome run(std::vector<std::string> args, const fs::path& stdinFile = {}, std::vector<std::string> prefix = {}) {
    args.insert(args.begin(), PETALON_EXE);
    args.insert(args.begin(), prefix.begin(), prefix.end());
    return spawn(std::move(args), stdinFile);
  }

  // Runs petalon with its standard input a real pipe, which another thread fills with `content`:
  // all at once, or in pieces of `piece` bytes with `pause` between them (a slow producer).
  Outcome runFedByPipe(std::vector<std::string> args, const std::string& content, std::size_t piece = 0,
                       std::chrono::milliseconds pause = {}) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    // A reader that stops early must not kill the test with SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&, in = ends[1]] {
      const std::size_t step = piece ? piece : content.size();
      for (std::size_t at = 0; at < content.size();) {
        const ssize_t w = ::write(in, content.data() + at, std::min(step, content.size() - at));
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
        if (pause.count()) std::this_thread::sleep_for(pause);
      }
      ::close(in);
    });
    args.insert(args.begin(), PETALON_EXE);
    Outcome o = spawn(std::move(args), {}, ends[0]);
    ::close(ends[0]);
    writer.join();
    std::signal(SIGPIPE, previous);
    return o;
  }

  // Runs args[0] (a path) with the rest as its arguments; standard input is stdinFile, or the
  // descriptor stdinFd when one is given, or /dev/null.
  Outcome spawn(std::vector<std::string> args, const fs::path& stdinFile = {}, int stdinFd = -1) {
    const std::string program = args.front();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path outPath = dir / ".stdout", errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Outcome o;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int wstatus = 0;
      ::waitpid(pid, &wstatus, 0);
      o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return o;
  }

  // Files in the test folder other than the inputs: outputs and any temporary left behind.
  std::vector<std::string> leftovers(const std::vector<std::string>& inputs) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) out.push_back(name);
    }
    return out;
  }

  fs::path dir;
};

} // namespace petalon::test
