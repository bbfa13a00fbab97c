/*
 * Searches and cuts texts by shifting positions from 1 to the 0-based calls of std::string_view,
 * and returns each changed text as a copy of its own.
 */
#include "services/text.h"

namespace zambrik {
namespace {

constexpr char kBlank = ' ';

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 0x20) : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c; }

}  // namespace

std::size_t FindText(std::string_view text, std::string_view pattern,
                     std::size_t start) {
  // A start one past the end is let through, so an empty pattern is found there: in "abc" from 4
  // it gives 4.
  if (start == 0 || start > text.size() + 1) return 0;
  const std::size_t found = text.find(pattern, start - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

Text MidText(std::string_view text, std::size_t start, std::size_t length) {
  // Without this check, start 0 would wrap round in start - 1 and make substr throw.
  if (start == 0 || start > text.size()) return Text();
  return Text(text.substr(start - 1, length));
}

Text UpperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) c = ToUpper(c);
  return result;
}

Text LowerCase(std::string_view text) {
  Text result(text);
  for (char& c : result) c = ToLower(c);
  return result;
}

Text TrimLeading(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  return first == std::string_view::npos ? Text() : Text(text.substr(first));
}

Text TrimBoth(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return Text();
  const std::size_t last = text.find_last_not_of(kBlank);
  // "  a b  " has first 2 and last 4, so 3 bytes stay.
  return Text(text.substr(first, last - first + 1));
}

}  // namespace zambrik
