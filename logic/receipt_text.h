// The text rewrite behind OnSend, on plain bytes: no platform header, so that
// it also builds natively for sanitizers and fuzzers.
#pragma once

#include <cstddef>

namespace receipt {

constexpr char kSenderMarker[] = "Sender: <>";
constexpr char kReceiptMarker[] = "Subject: Read Receipt for";
constexpr std::size_t kSenderMarkerLength = sizeof kSenderMarker - 1;
constexpr std::size_t kReceiptMarkerLength = sizeof kReceiptMarker - 1;

// The sender marker and the two bytes after it: in a header line, its CR LF.
constexpr std::size_t kRemovedLength = kSenderMarkerLength + 2;

// When the NUL-terminated text holds both markers, removes the empty sender
// line that begins at the first sender marker, in place, and returns true.
// A marker with fewer than two bytes after it is removed up to the terminator.
// Never reads or writes past the terminator.
bool RemoveEmptySenderLine(char* text);

} // namespace receipt
