/*
 * Runs the clipboard functions against shell scripts that pose as wl-copy, xclip and xsel, so no
 * desktop session is needed. The fixture points PATH at a fresh temporary folder and clears both
 * display variables; a test then adds tools, sets a session variable and calls CopyTextToClipboard
 * or ClipboardCommand. A recording tool leaves its input in the file named by QUILL_CLIP_OUT, and
 * Received polls for that file because a copy may return while the tool still runs.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clipboard.h"
#include "platform/Sleep.h"
#include "platform/Stopwatch.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Fake clipboard tools in a folder of their own, which becomes the whole PATH. Each records its
// command line and what it read on stdin, then renames the result into place to say it is done.
class Clipboard : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quill-clipboard-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fFolder = pattern;
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "QUILL_CLIP_OUT"})
    {
      const char* value = std::getenv(name);
      // nullopt keeps "was not set" apart from "was set to empty text", so TearDown can bring back
      // either state.
      fSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("PATH", fFolder.c_str(), 1);
    ::setenv("QUILL_CLIP_OUT", (fFolder + "/out").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }

  void TearDown() override
  {
    for (const auto& [name, value] : fSaved)
    {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing
    // out of TearDown.
    fs::remove_all(fFolder, ignored);
  }

  void AddTool(const std::string& name, const std::string& body = kRecorder)
  {
    const std::string path = fFolder + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before it can be started; Linux refuses to execute a file that is still open for
    // writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }

  // Waits, with a time-out, for a fake tool to finish; the text it read, or nullopt.
  std::optional<std::string> Received()
  {
    const std::string out = fFolder + "/out";
    TStopwatch watch;
    // The rename stays within one folder and is therefore atomic: once the file exists, its text
    // is complete.
    while (!fs::exists(out))
    {
      if (watch.ElapsedMilliseconds() > 10000)
        return std::nullopt;
      SleepMicroseconds(1000);
    }
    std::ostringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
  }

  // One line per recorded run: tool name, a space, then the arguments. The recorder writes it
  // before it renames its output, so call this after Received. If no tool ran, the file is absent
  // and the result is empty.
  std::string Invocations()
  {
    std::ostringstream text;
    text << std::ifstream(fFolder + "/args").rdbuf();
    return text.str();
  }

  static inline const std::string kRecorder = "echo \"${0##*/} $*\" >> \"${QUILL_CLIP_OUT%/*}/args\"\n"
                                              "/bin/cat > \"$QUILL_CLIP_OUT.part\"\n"
                                              "/bin/mv \"$QUILL_CLIP_OUT.part\" \"$QUILL_CLIP_OUT\"\n";

  std::string fFolder;
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

} // namespace

TEST_F(Clipboard, TestSinkReceivesTheText)
{
  AddTool("xclip");
  ::setenv("DISPLAY", ":0", 1);
  std::string got;
  int calls = 0;
  SetClipboardSinkForTesting([&](std::string_view text) {
    got = text;
    ++calls;
  });
  CopyTextToClipboard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0");
  // Replaces the sink before got and calls, which it captures by reference, go out of scope.
  SetClipboardSinkForTesting({});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0");
  EXPECT_FALSE(fs::exists(fFolder + "/args"));
}

TEST_F(Clipboard, ChoosesToolBySession)
{
  // A null wayland or display means the variable is unset, an empty string that it is set but
  // empty. An empty command means that no tool is to be chosen.
  struct ChoiceCase
  {
    const char* wayland;
    const char* display;
    std::vector<std::string> tools;
    std::vector<std::string> command;
  };
  // With only WAYLAND_DISPLAY set, xclip is not chosen even if it is the sole tool. With both
  // variables set it serves as fallback for a missing wl-copy. With DISPLAY alone, wl-copy is
  // passed over and xclip goes before xsel.
  const ChoiceCase cases[] = {
      {nullptr, nullptr, {"wl-copy", "xclip", "xsel"}, {}},
      {"", "", {"wl-copy", "xclip", "xsel"}, {}},
      {"wayland-0", nullptr, {"wl-copy", "xclip"}, {"wl-copy"}},
      {"wayland-0", nullptr, {"xclip"}, {}},
      {"wayland-0", ":0", {"xclip"}, {"xclip", "-selection", "clipboard"}},
      {nullptr, ":0", {"wl-copy", "xclip", "xsel"}, {"xclip", "-selection", "clipboard"}},
      {nullptr, ":0", {"xsel"}, {"xsel", "--clipboard", "--input"}},
      {nullptr, ":0", {}, {}},
  };
  for (const ChoiceCase& c : cases)
  {
    // Clears the tools of the previous row; removing a file that does not exist is no error.
    for (const char* name : {"wl-copy", "xclip", "xsel"})
      fs::remove(fFolder + "/" + name);
    for (const std::string& tool : c.tools)
      AddTool(tool);
    c.wayland ? ::setenv("WAYLAND_DISPLAY", c.wayland, 1) : ::unsetenv("WAYLAND_DISPLAY");
    c.display ? ::setenv("DISPLAY", c.display, 1) : ::unsetenv("DISPLAY");
    std::vector<std::string> expected = c.command;
    // The table holds bare names, but the command starts with the full path found through PATH.
    if (!expected.empty())
      expected[0] = fFolder + "/" + expected[0];
    EXPECT_EQ(ClipboardCommand(), expected) << (c.wayland ? c.wayland : "-") << " " << (c.display ? c.display : "-");
  }
}

TEST_F(Clipboard, ToolInPathThatIsNotExecutableIsSkipped)
{
  AddTool("xclip");
  ::chmod((fFolder + "/xclip").c_str(), 0644);
  // xclip would win if it could run, so getting xsel shows that the mode was checked.
  AddTool("xsel");
  ::setenv("DISPLAY", ":0", 1);
  // Not even root may run a file without any execute bit.
  const std::vector<std::string> expected{fFolder + "/xsel", "--clipboard", "--input"};
  EXPECT_EQ(ClipboardCommand(), expected);
}

TEST_F(Clipboard, ToolReceivesTextOnStdin)
{
  AddTool("xclip");
  // Without a session nothing runs, even with a tool at hand.
  CopyTextToClipboard("first");
  ::setenv("DISPLAY", ":0", 1);
  CopyTextToClipboard("8/8/8/8/8/8/8/K6k w - - 0");
  const std::optional<std::string> got = Received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "8/8/8/8/8/8/8/K6k w - - 0");
  // A single line also shows that the copy made before DISPLAY was set started nothing.
  EXPECT_EQ(Invocations(), "xclip -selection clipboard\n");
}

TEST_F(Clipboard, TextLargerThanAPipeBufferArrivesWhole)
{
  AddTool("wl-copy");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  // More than the 64 KiB a Linux pipe holds by default, so the text can only arrive in several
  // pieces. The one differing letter reveals a shift in position.
  std::string text(200000, 'p');
  text[12345] = 'K';
  CopyTextToClipboard(text);
  const std::optional<std::string> got = Received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, text);
  // The recorder puts a space after the name even when there are no arguments.
  EXPECT_EQ(Invocations(), "wl-copy \n");
}

TEST_F(Clipboard, HangingToolDoesNotBlock)
{
  // Records its pid, then never reads its input nor ends on its own for a long while.
  AddTool("xsel", "echo $$ > \"$QUILL_CLIP_OUT.pid.part\"\n"
                  "/bin/mv \"$QUILL_CLIP_OUT.pid.part\" \"$QUILL_CLIP_OUT\"\n"
                  "exec /bin/sleep 60\n");
  ::setenv("DISPLAY", ":0", 1);
  TStopwatch watch;
  CopyTextToClipboard("k7/8/8/8/8/8/8/7K b - - 0");
  // The limit lies far below the tool's 60 seconds of sleep, so a copy that waited for the tool to
  // end would fail here.
  EXPECT_LT(watch.ElapsedMilliseconds(), 5000);
  const std::optional<std::string> pid = Received();
  ASSERT_TRUE(pid.has_value());
  // exec keeps the process id, so the number the shell wrote is also that of the sleep. atol gives
  // 0 for unreadable text, and kill with 0 would signal the test's own process group, hence the
  // check before the kill.
  const pid_t tool = static_cast<pid_t>(std::atol(pid->c_str()));
  ASSERT_GT(tool, 1);
  ::kill(tool, SIGKILL);
}

TEST_F(Clipboard, MissingOrFailingToolIsIgnored)
{
  ::setenv("DISPLAY", ":0", 1);
  CopyTextToClipboard("no tool at all");
  AddTool("xclip", "exit 3\n");
  CopyTextToClipboard("tool fails");
  // Returning from both calls without a crash or an exception is the whole check.
  SUCCEED();
}
