// yolka-render run as a user runs it, in a folder of its own for each test.
#ifndef YOLKA_TESTS_RENDER_TOOL_RUN_H
#define YOLKA_TESTS_RENDER_TOOL_RUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace render_tool_run {

// Gives a test its own scratch folder under the system temp directory, runs the built tool there
// through the shell and hands back its exit code and stderr text. SetUp must come first, since
// path() and run() build on the folder it names.
inline const std::string render_tool = std::string(YOLKA_BIN_DIR) + "/yolka-render";

struct ToolResult {
    int exit_code;
    std::string errors;  // what the tool printed on stderr
};

// A file that cannot be opened reads as an empty string.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("yolka-" + std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) +
                "-" + test->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    // The tool with `arguments` (shell words), standard input closed.
    ToolResult run(const std::string& arguments) const {
        const std::filesystem::path errors = path("stderr.txt");
        // The quotes keep spaces in both paths whole, while the arguments stay bare for the shell
        // to split.
        const std::string command =
            "'" + render_tool + "' " + arguments + " 2>'" + errors.string() + "' </dev/null";
        const int status = std::system(command.c_str());
        // system() returns a wait status, so exit code 2 has to be unpacked from it; -1 means no
        // normal exit.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(errors)};
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace render_tool_run

#endif
