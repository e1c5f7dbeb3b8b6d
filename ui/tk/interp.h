// The one Tcl interpreter with Tk that the window lives in, and the small
// vocabulary every other file of the window talks to it with.
//
// Every command is a vector of words run with Tcl_EvalObjv: a path, a mod
// name or a JSON string is always one word of its own and is never parsed as
// Tcl source, so a mod named "[exit]" is shown, not run. Scripts that Tk
// %-substitutes (bindings) carry only command names that we generate.
//
// Text crossing into Tcl goes through Tcl's utf-8 encoding: Tcl 8.6 keeps
// characters outside the BMP as surrogate pairs internally, and handing it
// raw 4-byte UTF-8 breaks some of its string commands. Text coming out is
// converted back, so emoji and Korean survive the round trip.
//
// All of this runs on the UI thread only.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin::tk {

// A Tcl command that failed; what() is the interpreter's result.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One owned reference to a Tcl_Obj.
class ObjRef {
 public:
  ObjRef() = default;
  explicit ObjRef(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) Tcl_IncrRefCount(obj_);
  }
  ObjRef(const ObjRef& other) : ObjRef(other.obj_) {}
  ObjRef(ObjRef&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
  ObjRef& operator=(ObjRef other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  ~ObjRef() {
    if (obj_) Tcl_DecrRefCount(obj_);
  }
  Tcl_Obj* get() const { return obj_; }

 private:
  Tcl_Obj* obj_ = nullptr;
};

// UTF-8 (as the rest of the program holds text) to a new Tcl string object.
Tcl_Obj* new_text_obj(std::string_view utf8);
// A Tcl object's string back to UTF-8.
std::string obj_text(Tcl_Obj* obj);
// A Tcl list of texts.
Tcl_Obj* new_list_obj(const std::vector<std::string>& items);
// Tcl's form of a text as strict UTF-8: a surrogate pair becomes the one
// 4-byte character it stands for; a lone surrogate and Tcl's two-byte NUL
// become U+FFFD, the replacement character.
std::string strict_utf8(std::string_view tcl_text);

// One word of a command: text, a number, or a ready object (a list).
class Word {
 public:
  Word(std::string_view text) : ref_(new_text_obj(text)) {}
  Word(const char* text) : ref_(new_text_obj(text)) {}
  Word(const std::string& text) : ref_(new_text_obj(text)) {}
  Word(int number) : ref_(Tcl_NewIntObj(number)) {}
  Word(long number) : ref_(Tcl_NewWideIntObj(number)) {}
  Word(long long number) : ref_(Tcl_NewWideIntObj(number)) {}
  Word(unsigned long number) : ref_(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(number))) {}
  Word(double number) : ref_(Tcl_NewDoubleObj(number)) {}
  Word(ObjRef obj) : ref_(std::move(obj)) {}
  // A list word, e.g. the -values of a tree row.
  static Word list(const std::vector<std::string>& items) { return Word(ObjRef(new_list_obj(items))); }

  Tcl_Obj* get() const { return ref_.get(); }

 private:
  ObjRef ref_;
};

using Words = std::vector<Word>;

// The arguments a C++ callback receives (the words after its name).
using Args = std::vector<std::string>;
using Callback = std::function<void(const Args&)>;

// What an event binding's handler tells Tk about the rest of the event:
// Stop skips the bindings of the widget's class, its toplevel and "all"
// (as the script "break" does), e.g. the tree's own toggling of a row on a
// double click.
enum class Propagation { Continue, Stop };
using BindingCallback = std::function<Propagation(const Args&)>;

class Interp {
 public:
  struct StartResult {
    std::unique_ptr<Interp> interp;  // null on failure
    std::string error;               // e.g. no display
  };
  // Tcl_FindExecutable, utf-8 as the system encoding, a new interpreter,
  // the script libraries beside the program when it has them, Tcl_Init and
  // Tk_Init. `argv0` may be null. An `app_name` names the application to
  // the window system: on X11 the instance part of WM_CLASS, by which
  // desktops tie the window to its desktop entry (Tk makes the class part of
  // it, the name with only its first letter upper-case); without one, "tk",
  // "Tk".
  static StartResult start(const char* argv0, std::string_view app_name = {});

  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }

  // A window title as one word (for "wm title" and the -title of Tk's
  // dialogs). Tk on X11 writes a title into _NET_WM_NAME exactly as Tcl
  // holds it, and Tcl 8.6 holds a character beyond U+FFFF as two 3-byte
  // surrogate halves, which is not UTF-8: the window manager cut
  // "(Skill Rework 🔥)" short at the emoji. There the word holds strict
  // UTF-8, which Tk only stores and writes. Tk for Windows turns the title
  // into UTF-16, where Tcl's surrogate pair is just right, so elsewhere the
  // word is Tcl's own form.
  Word title_word(std::string_view title) const;
  // "wm title window title" with title_word.
  void set_title(const std::string& window, std::string_view title);

  // Runs one command; throws TclError when it fails. The result is read
  // before anything else is evaluated.
  std::string call(std::initializer_list<Word> words);
  std::string call(const Words& words);
  ObjRef call_obj(const Words& words);
  // The result as a list of texts.
  std::vector<std::string> call_list(std::initializer_list<Word> words);
  // The result as an integer.
  long long call_int(std::initializer_list<Word> words);

  // Registers a C++ callback as a new Tcl command and returns its name (an
  // identifier, safe inside bind scripts). Exceptions are caught at the
  // boundary and become the command's error.
  std::string command(Callback callback);
  // The same for the handler of an event binding, which may stop the event.
  std::string binding_command(BindingCallback callback);
  void delete_command(const std::string& name);

  // Texts of errors that reached `interp bgerror` (a failing binding or
  // button command); they are also printed on standard error. Tests check
  // that none happened.
  const std::vector<std::string>& background_errors() const { return background_errors_; }
  void clear_background_errors() { background_errors_.clear(); }

  // Reads and sets a global variable.
  std::string get_var(const std::string& name);
  void set_var(const std::string& name, std::string_view value);

  // Runs pending idle tasks ("update idletasks").
  void update_idletasks();

  // Runs the event loop until the main window is destroyed.
  void main_loop();
  // Handles one event or idle task without waiting; false when there was none.
  bool do_one_event();

 private:
  explicit Interp(Tcl_Interp* interp);
  static int dispatch(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
  void install_bgerror();

  // Throws the interpreter's result as a TclError unless `code` is TCL_OK:
  // the one place where a Tcl error becomes a C++ exception.
  void check(int code);

  Tcl_Interp* interp_;
  bool x11_ = false;  // Tk draws on an X server
  // Every registered command's callback, by command name; Tcl holds a
  // pointer to it as the command's client data.
  std::map<std::string, std::unique_ptr<BindingCallback>> commands_;
  std::size_t next_command_ = 0;
  std::vector<std::string> background_errors_;
};

}  // namespace zavrin::tk
