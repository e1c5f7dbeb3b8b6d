// Tk's own message boxes and folder chooser as the window asks for them,
// answered by real key presses and button presses from inside their wait.
#include "tests/support/special_files.h"
#include "ui/tk/dialogs.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

class TkDialogsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    if (!windows_are_x11()) GTEST_SKIP() << NO_X11_HERE;
    tk::install_korean_dialog_labels(tk());
    tk_dialogs_ = std::make_unique<tk::TkDialogs>(tk());
  }
  // Runs `look` once the dialog waits for the user, shown on the screen.
  void when_shown(std::function<void()> look) {
    look_ = std::move(look);
    tk().call({"after", 0, tk().command([this](const tk::Args&) {
                 tk().call({"update"});
                 look_();
               })});
  }

  std::unique_ptr<tk::TkDialogs> tk_dialogs_;
  std::function<void()> look_;
};

constexpr const char* kBox = ".__tk__messagebox";

TEST_F(TkDialogsTest, TheFocusedDefaultOfAQuestionIsTheAnswerAskedFor) {
  struct Case {
    tk::Answer default_answer;
    const char* button;
  };
  const Case cases[] = {{tk::Answer::Cancel, "cancel"}, {tk::Answer::Yes, "yes"}, {tk::Answer::No, "no"}};
  for (const Case& c : cases) {
    std::string focused, default_state, pressed;
    when_shown([&] {
      focused = tk().call({"focus", "-lastfor", kBox});
      default_state = tk().call({focused, "cget", "-default"});
      // Enter in the box presses the focused button.
      tk().call({"focus", "-force", focused});
      tk().call({"event", "generate", focused, "<KeyPress>", "-keysym", "Return"});
      pressed = tk().get_var("::tk::Priv(button)");
      // Had the key gone astray, the box would wait for ever.
      if (pressed != c.button) tk().call({std::string(kBox) + ".cancel", "invoke"});
    });
    const tk::Answer answer =
        tk_dialogs_->ask_yes_no_cancel("Zavrin JSON Analyzer v1.0", "질문", c.default_answer);
    EXPECT_EQ(focused, std::string(kBox) + "." + c.button);
    EXPECT_EQ(pressed, c.button) << "Enter pressed the focused button";
    EXPECT_EQ(default_state, "active") << c.button;
    EXPECT_EQ(answer, c.default_answer) << c.button;
  }
}

TEST_F(TkDialogsTest, TheChooserOpensAtTheFolderGivenAndTakesOnlyAnExistingFolder) {
  const std::string start = (workspace_.root() / u8"시작 폴더").string();
  fs::create_directories(io::path_from_utf8(start));
  const std::string chooser = ".__tk_choosedir";
  std::string opened_at, ok_state_for_a_missing_folder;
  when_shown([&] {
    opened_at = tk().get_var("::tk::dialog::file::__tk_choosedir(selectPath)");
    const std::string entry = chooser + ".contents.f2.ent";
    tk().call({"focus", "-force", entry});
    for (const char* key : {"slash", "x", "y"}) {
      tk().call({"event", "generate", entry, "<KeyPress>", "-keysym", key});
    }
    ok_state_for_a_missing_folder = tk().call({chooser + ".contents.f2.ok", "cget", "-state"});

    tk().call({chooser + ".contents.f2.cancel", "invoke"});
  });
  EXPECT_EQ(tk_dialogs_->choose_directory(start), "");
  EXPECT_EQ(opened_at, start);
  EXPECT_EQ(ok_state_for_a_missing_folder, "disabled");

  // OK on the folder it opened at returns that folder.
  when_shown([&] { tk().call({chooser + ".contents.f2.ok", "invoke"}); });
  EXPECT_EQ(tk_dialogs_->choose_directory(start), start);
}

}  // namespace
}  // namespace zavrin::test
