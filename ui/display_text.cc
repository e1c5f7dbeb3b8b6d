#include "ui/display_text.h"

#include "engine/engine.h"

namespace zavrin::ui {

std::string format_to_pretty_json(const Value& value) {
  if (value.is_null()) return std::string(kNoDataText);
  if (value.is_container()) return ZavrinAnalyzerEngine::pretty_text(value);
  return ZavrinAnalyzerEngine::plain_text(value);  // strings bare, booleans True / False, numbers plain
}

}  // namespace zavrin::ui
