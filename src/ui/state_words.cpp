/*
 * Turns status values into words and layout choices with no GTK involved. lightLabel searches
 * LIGHT_LABELS in order. sendWords reports the first non-zero count in priority order. The
 * errorMessage overloads unwrap failures down to the text checks. barFolding starts from the
 * defaults and overrides fields at width thresholds.
 */
#include "ui/state_words.hpp"

#include <cctype>

#include "ui/strings.hpp"

namespace velto::ui {

const LightLabel& lightLabel(LightState state) {
  for (const LightLabel& label : LIGHT_LABELS) {
    if (label.state == state) return label;
  }
  // A state missing from the table gets the first entry.
  return LIGHT_LABELS[0];
}

// Counts of zero or less count as none. sending=0 and saved=2 give Saved with the count "2"; both
// zero give Idle with an empty count.
SendWords sendWords(int sending, int saved) {
  if (sending > 0) {
    const std::string n = std::to_string(sending);
    return {SendKind::Sending, fill(S.sending, n), n};
  }
  if (saved > 0) {
    const std::string n = std::to_string(saved);
    return {SendKind::Saved, fill(S.saved, n), n};
  }
  return {SendKind::Idle, S.allSaved, ""};
}

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "HTTP 500": what a read without a body says, which is no sentence for a person.
bool isStatusForm(std::string_view text) {
  constexpr std::string_view PREFIX = "HTTP ";
  // "HTTP" and "HTTP " are too short, "HTTP 500" matches, and "HTTP 50x" fails on the x.
  if (text.size() <= PREFIX.size() || text.substr(0, PREFIX.size()) != PREFIX) return false;
  for (char c : text.substr(PREFIX.size())) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string errorMessage(std::string_view text) {
  return text.empty() ? std::string(S.serverError) : std::string(text);
}

std::string errorMessage(const std::exception& failure) {
  const std::string_view message = trim(failure.what());
  if (message.empty() || isStatusForm(message)) return S.serverError;
  return std::string(message);
}

// Rethrows to find out the type. A null C string counts as empty, which gives the generic
// sentence, and so does any other type.
std::string errorMessage(const std::exception_ptr& failure) {
  if (!failure) return S.serverError;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return errorMessage(e);
  } catch (const std::string& text) {
    return errorMessage(std::string_view(text));
  } catch (const char* text) {
    return errorMessage(std::string_view(text ? text : ""));
  } catch (...) {
  }
  return S.serverError;
}

BarFolding barFolding(int barWidth, int windowWidth, bool notice, bool debug, bool sendIdle) {
  BarFolding f;
  // In debug mode, who's share of the bar is 0.5 up to a 900-wide window, else 0.44.
  if (debug) f.whoMaxShare = windowWidth <= 900 ? 0.5 : 0.44;
  if (!notice) {
    f.sendNarrow = barWidth <= 860;
    if (barWidth <= 560) {
      f.whoFills = true;
      f.context = false;
      f.separator = false;
      f.gap = 12;
      f.send = !sendIdle;
    }
    return f;
  }
  f.context = false;
  f.whoMaxEm = 16;
  // With a notice the thresholds add up. A 500-wide window passes both window checks: the gap
  // becomes 8 and then 4, and padLeft becomes 12 and then 8.
  if (barWidth <= 1180) {
    f.whoFolded = true;
    f.sendNarrow = true;
    f.lightFolded = true;
  }
  if (windowWidth <= 900) {
    f.gap = 8;
    f.padLeft = 12;
    f.endGap = 8;
  }
  if (windowWidth <= 560) {
    f.gap = 4;
    f.padLeft = 8;
    f.padRight = 8;
    f.brand = false;
    f.separator = false;
    f.send = false;
    f.noticeCompact = true;
  }
  return f;
}

}  // namespace velto::ui
