// The output file in process: the named temporary fallback, which the command uses only where
// the file system has no unnamed files, and its clean-up on signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/io/AtomicOutput.h"

using namespace petalon;
namespace fs = std::filesystem;

namespace {

class AtomicOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("petalon-output-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string slurp(const fs::path& p) const {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs body in a child process; returns its wait status.
  template <class Body> int inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  fs::path dir;
};

} // namespace

TEST_F(AtomicOutputTest, BothTemporaryKindsReplaceKeepingTheModeOrLeaveNothing) {
  for (auto kind : {AtomicOutput::Temporary::Unnamed, AtomicOutput::Temporary::Named}) {
    const fs::path target = dir / "p.svg";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0640);
    {
      AtomicOutput out(target.string(), kind);
      out.stream() << "new";
      out.commit();
    }
    EXPECT_EQ(slurp(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    {
      AtomicOutput abandoned(target.string(), kind); // an error before commit
      abandoned.stream() << "half";
    }
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"p.svg"});
    fs::remove(target);
  }
}

TEST_F(AtomicOutputTest, NamedTemporaryIsRemovedBySignalsThatAreNotIgnored) {
  const std::string target = (dir / "p.svg").string();
  const int killed = inChild([&] {
    AtomicOutput out(target, AtomicOutput::Temporary::Named);
    out.stream() << "half";
    std::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(killed));
  EXPECT_EQ(WTERMSIG(killed), SIGTERM);
  EXPECT_EQ(names(), std::vector<std::string>{});

  // Ignored by the caller, as under nohup: the run goes on and finishes.
  const int finished = inChild([&] {
    std::signal(SIGHUP, SIG_IGN);
    AtomicOutput out(target, AtomicOutput::Temporary::Named);
    out.stream() << "whole";
    std::raise(SIGHUP);
    out.commit();
  });
  ASSERT_TRUE(WIFEXITED(finished));
  EXPECT_EQ(WEXITSTATUS(finished), 0);
  EXPECT_EQ(slurp(target), "whole");
  EXPECT_EQ(names(), std::vector<std::string>{"p.svg"});
}

// Writes at offsets go only to a file of the output's own: a descriptor the process was given may
// share its offset with others (a shell's redirection), and a device or a FIFO has none.
TEST_F(AtomicOutputTest, OnlyAFileOfItsOwnTakesWritesAtOffsets) {
  const int given = ::open((dir / "given").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(given, 0);
  ASSERT_GE(fifoReader, 0);
  const struct Case {
    std::string path;
    AtomicOutput::Temporary kind;
    bool atOffsets;
  } cases[] = {
      {(dir / "new.svg").string(), AtomicOutput::Temporary::Unnamed, true},
      {(dir / "new.svg").string(), AtomicOutput::Temporary::Named, true},
      {"/dev/fd/" + std::to_string(given), AtomicOutput::Temporary::Unnamed, false},
      {"/dev/null", AtomicOutput::Temporary::Unnamed, false},
      {fifo.string(), AtomicOutput::Temporary::Unnamed, false},
  };
  for (const Case& c : cases) {
    AtomicOutput out(c.path, c.kind);
    out.stream() << "ab";
    auto* target = dynamic_cast<PositionalWrites*>(out.stream().rdbuf());
    ASSERT_NE(target, nullptr);
    // Past what the stream held, which it sends first.
    EXPECT_EQ(target->beginPositional(), c.atOffsets ? 2 : -1) << c.path;
  }
  ::close(fifoReader);
  ::close(given);
}
