// TSelectionText: gathers the bytes of one X11 selection transfer within a
// cap, so that a huge selection is refused after reading at most the cap.
//
// The requestor fetches the selection's property with GetProperty, asking
// for PropertyUnits() 32-bit units: what is left of the cap plus one unit,
// so a value beyond the cap shows either as more bytes than the cap leaves
// or as bytes the server still holds (bytes_after). A value within the cap
// is fetched whole. For an INCR transfer (the owner hands the text out in
// chunks, each a new value of the property, an empty one at the end) the
// announced size, a lower bound of the whole, is checked first, then each
// chunk as it arrives: once the bytes gathered pass the cap, Take* says so
// at once and the requestor stops the transfer without fetching the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix {

class TSelectionText {
 public:
  explicit TSelectionText(std::size_t capBytes) : cap_(capBytes) {}

  // The long_length for the next GetProperty: the rest of the cap, rounded
  // up to whole units, and one unit more.
  std::uint32_t PropertyUnits() const;
  // A whole value: `data` fetched and `bytesAfter` still on the server.
  // False when the text is beyond the cap (then nothing is kept).
  bool TakeWhole(std::string_view data, std::uint32_t bytesAfter);
  // An INCR transfer begins, its size announced as `announced` bytes.
  // False when that alone passes the cap.
  bool StartIncr(std::uint64_t announced);
  // One INCR chunk as fetched; an empty chunk ends the transfer (Done()).
  // False once the bytes gathered pass the cap (then nothing is kept).
  bool TakeChunk(std::string_view data, std::uint32_t bytesAfter);
  // True once the whole text is here (a whole value, or INCR's last chunk).
  bool Done() const { return done_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  bool Refuse();

  std::size_t cap_;
  std::string bytes_;
  bool done_ = false;
};

}  // namespace vorlix
