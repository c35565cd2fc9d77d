#pragma once

namespace velto::shared {

// The state tones every screen speaks in: a word of a logic module carries its
// tone, and the UI kit gives each its ink, tint and line. "Live" is for chips
// and attention only.
enum class Tone { Ok, Warn, Err, Info, Mute, Live };

}  // namespace velto::shared
