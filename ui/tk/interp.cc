#include "ui/tk/interp.h"

#include <tk.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "io/file_status.h"
#include "io/path_text.h"
#include "io/process_paths.h"

#include "engine/utf8.h"

namespace zavrin::tk {
namespace {

// The utf-8 encoding, looked up once the library is initialised.
Tcl_Encoding utf8_encoding() {
  static Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
  return encoding;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Well-formed UTF-8 of characters inside the BMP, without NUL and without
// surrogates, means the same bytes inside and outside Tcl: only NUL (C0 80
// inside), characters beyond the BMP (surrogate pairs inside) and malformed
// bytes need the conversion. Korean and the check glyphs of every tree row
// take this path, which spares a conversion buffer per word.
bool same_bytes_inside_tcl(const char* text, std::size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length;) {
    const unsigned char c = p[i];
    if (c >= 0x01 && c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= length || !continuation(p[i + 1])) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= length || !continuation(p[i + 1]) || !continuation(p[i + 2])) return false;
      if (c == 0xE0 && p[i + 1] < 0xA0) return false;   // overlong
      if (c == 0xED && p[i + 1] >= 0xA0) return false;  // a surrogate
      i += 3;
    } else {
      return false;  // NUL, beyond the BMP, or malformed
    }
  }
  return true;
}

}  // namespace

Tcl_Obj* new_text_obj(std::string_view utf8) {
  if (same_bytes_inside_tcl(utf8.data(), utf8.size())) {
    return Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size()));
  }
  Tcl_DString converted;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &converted);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&converted), Tcl_DStringLength(&converted));
  Tcl_DStringFree(&converted);
  return obj;
}

std::string obj_text(Tcl_Obj* obj) {
  int length = 0;
  const char* text = Tcl_GetStringFromObj(obj, &length);
  if (same_bytes_inside_tcl(text, static_cast<std::size_t>(length))) {
    return std::string(text, static_cast<std::size_t>(length));
  }
  Tcl_DString converted;
  Tcl_UtfToExternalDString(utf8_encoding(), text, length, &converted);
  std::string result(Tcl_DStringValue(&converted), static_cast<std::size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return result;
}

std::string strict_utf8(std::string_view tcl_text) {
  if (same_bytes_inside_tcl(tcl_text.data(), tcl_text.size())) return std::string(tcl_text);
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(tcl_text.size());
  for (std::size_t pos = 0; pos < tcl_text.size();) {
    if (tcl_text.compare(pos, 2, "\xC0\x80") == 0) {  // Tcl's NUL
      utf8::append(out, kReplacement);
      pos += 2;
      continue;
    }
    char32_t c = utf8::decode(tcl_text, pos);
    if (c >= 0xD800 && c <= 0xDBFF && pos < tcl_text.size()) {
      std::size_t after_low = pos;
      const char32_t low = utf8::decode(tcl_text, after_low);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        pos = after_low;
      }
    }
    if (c == utf8::kInvalid || utf8::is_surrogate(c)) c = kReplacement;
    utf8::append(out, c);
  }
  return out;
}

Tcl_Obj* new_list_obj(const std::vector<std::string>& items) {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const std::string& item : items) Tcl_ListObjAppendElement(nullptr, list, new_text_obj(item));
  return list;
}

Interp::StartResult Interp::start(const char* argv0, std::string_view app_name) {
  StartResult result;
  Tcl_FindExecutable(argv0);
  // Without a locale the system encoding would be iso8859-1 and Korean file
  // names would come back as "??".
  Tcl_SetSystemEncoding(nullptr, "utf-8");
  Tcl_Interp* raw = Tcl_CreateInterp();
  // A program that ships Tcl's and Tk's script libraries beside itself
  // (lib/tcl8.6 and lib/tk8.6 next to the .exe on Windows) uses those, from
  // whatever folder it was unpacked into; Tk's are found next to Tcl's.
  // Elsewhere Tcl finds the system's own.
  const std::filesystem::path scripts = io::program_folder() / u8"lib" / u8"tcl8.6";
  if (io::something_exists(scripts / u8"init.tcl")) {
    Tcl_SetVar2Ex(raw, "tcl_library", nullptr, new_text_obj(io::generic_utf8_of(scripts)), TCL_GLOBAL_ONLY);
  }
  if (!app_name.empty()) {
    // Tk_Init takes the main window's options from the script's arguments;
    // Tk 8.6 derives the class from -name and lets -class go unused.
    Tcl_SetVar2Ex(raw, "argv", nullptr, new_list_obj({"-name", std::string(app_name)}), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(raw, "argc", nullptr, Tcl_NewIntObj(2), TCL_GLOBAL_ONLY);
  }
  if (Tcl_Init(raw) != TCL_OK || Tk_Init(raw) != TCL_OK) {
    result.error = obj_text(Tcl_GetObjResult(raw));
    Tcl_DeleteInterp(raw);
    return result;
  }
  result.interp.reset(new Interp(raw));
  return result;
}

Interp::Interp(Tcl_Interp* interp) : interp_(interp) {
  Tcl_Preserve(interp_);
  install_bgerror();
  x11_ = call({"tk", "windowingsystem"}) == "x11";
}

Word Interp::title_word(std::string_view title) const {
  Word tcl_form(title);
  if (!x11_) return tcl_form;
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(tcl_form.get(), &length);
  const std::string strict = strict_utf8(std::string_view(bytes, static_cast<std::size_t>(length)));
  return Word(ObjRef(Tcl_NewStringObj(strict.data(), static_cast<int>(strict.size()))));
}

void Interp::set_title(const std::string& window, std::string_view title) {
  call({"wm", "title", window, title_word(title)});
}

Interp::~Interp() {
  for (auto& [name, callback] : commands_) {
    Tcl_Command token = Tcl_FindCommand(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
    if (token) Tcl_DeleteCommandFromToken(interp_, token);
  }
  commands_.clear();
  if (!Tcl_InterpDeleted(interp_)) Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
}

void Interp::check(int code) {
  if (code == TCL_OK) return;
  // The result is read out and cleared before anything else can run, so
  // the next call starts from an empty result.
  std::string message = obj_text(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  throw TclError(message);
}

ObjRef Interp::call_obj(const Words& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Word& word : words) objv.push_back(word.get());
  check(Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL));
  ObjRef result(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  return result;
}

std::string Interp::call(const Words& words) { return obj_text(call_obj(words).get()); }

std::string Interp::call(std::initializer_list<Word> words) { return call(Words(words)); }

std::vector<std::string> Interp::call_list(std::initializer_list<Word> words) {
  ObjRef result = call_obj(Words(words));
  int count = 0;
  Tcl_Obj** items = nullptr;
  check(Tcl_ListObjGetElements(interp_, result.get(), &count, &items));
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(obj_text(items[i]));
  return texts;
}

long long Interp::call_int(std::initializer_list<Word> words) {
  ObjRef result = call_obj(Words(words));
  Tcl_WideInt value = 0;
  check(Tcl_GetWideIntFromObj(interp_, result.get(), &value));
  return value;
}

int Interp::dispatch(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  const BindingCallback& callback = *static_cast<BindingCallback*>(data);
  Tcl_Preserve(interp);
  int code = TCL_OK;
  try {
    Args args;
    args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(obj_text(objv[i]));
    if (callback(args) == Propagation::Stop) code = TCL_BREAK;
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, new_text_obj(error.what()));
    code = TCL_ERROR;
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
    code = TCL_ERROR;
  }
  Tcl_Release(interp);
  return code;
}

std::string Interp::command(Callback callback) {
  return binding_command([callback = std::move(callback)](const Args& args) {
    callback(args);
    return Propagation::Continue;
  });
}

std::string Interp::binding_command(BindingCallback callback) {
  std::string name = "::zavrin_cb" + std::to_string(next_command_++);
  auto owned = std::make_unique<BindingCallback>(std::move(callback));
  Tcl_CreateObjCommand(interp_, name.c_str(), &Interp::dispatch, owned.get(), nullptr);
  commands_[name] = std::move(owned);
  return name;
}

void Interp::delete_command(const std::string& name) {
  auto found = commands_.find(name);
  if (found == commands_.end()) return;
  Tcl_DeleteCommand(interp_, name.c_str());
  commands_.erase(found);
}

void Interp::install_bgerror() {
  // A failing callback is reported on standard error instead of Tk's modal
  // error dialog, which would block the window.
  const std::string handler = command([this](const Args& args) {
    const std::string message = args.empty() ? std::string() : args[0];
    background_errors_.push_back(message);
    std::fprintf(stderr, "ZavrinJSONAnalyzer: %s\n", message.c_str());
  });
  call({"interp", "bgerror", "", handler});
}

std::string Interp::get_var(const std::string& name) {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value ? obj_text(value) : std::string();
}

void Interp::set_var(const std::string& name, std::string_view value) {
  Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, new_text_obj(value), TCL_GLOBAL_ONLY);
}

void Interp::update_idletasks() { call({"update", "idletasks"}); }

void Interp::main_loop() {
  while (Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

bool Interp::do_one_event() { return Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0; }

}  // namespace zavrin::tk
