/*
 * Turns screen operations into lines of text and back. The converter's side builds lines with the
 * three functions ending in Operation; ParseScreenLine splits a line into words and gives an
 * operation only if every word passes its check. Printed text travels as hex digits, so a blank or
 * line break in it cannot split the line.
 */
#include "song/converter_link.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace wavelorn::song {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr int kRows = 50;
constexpr int kColumns = 80;
// A full screen of text, 4000 bytes.
constexpr size_t kLongestText = kRows * kColumns;

// The words are views into `line`, which must outlive them. Blanks in a row give no empty words,
// so "colours  7 1" still counts three.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = line.find(' ', at);
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

std::optional<int> Number(std::string_view word, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The number has to fill the whole word: "12x" stops the conversion before the end and is
  // refused.
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

int HexValue(char digit) {
  const size_t at =
      kHexDigits.find(digit >= 'a' && digit <= 'f' ? static_cast<char>(digit - 32) : digit);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::optional<std::string> Unhex(std::string_view hex) {
  // Checked before anything is built: each byte needs two digits.
  if (hex.size() % 2 != 0 || hex.size() / 2 > kLongestText) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "C9" gives 12 x 16 + 9 = 201.
    text += static_cast<char>(high * 16 + low);
  }
  return text;
}

}  // namespace

bool HasDfmSignature(std::span<const uint8_t> file_start) {
  // The size test comes first, so a shorter or empty file is never indexed past its end.
  return file_start.size() >= 4 && file_start[0] == 'D' && file_start[1] == 'F' &&
         file_start[2] == 'M' && file_start[3] == 26;
}

std::string ColoursOperation(int foreground, int background) {
  return "colours " + std::to_string(foreground) + " " + std::to_string(background);
}

std::string PrintOperation(int row, int column, std::string_view text) {
  std::string line = "print " + std::to_string(row) + " " + std::to_string(column) + " ";
  for (char ch : text) {
    // Where char is signed, a byte such as C9 would be negative and its shifted value no valid
    // index into the digits.
    const auto byte = static_cast<uint8_t>(ch);
    line += kHexDigits[byte >> 4];
    line += kHexDigits[byte & 15];
  }
  return line;
}

std::string HideCursorOperation() { return "hide-cursor"; }

std::optional<ScreenOperation> ParseScreenLine(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return std::nullopt;
  ScreenOperation operation;
  // A fresh ScreenOperation already has the kind kHideCursor, so it is returned as it is.
  if (words[0] == "hide-cursor" && words.size() == 1) return operation;
  if (words[0] == "colours" && words.size() == 3) {
    const auto foreground = Number(words[1], 0, 31);
    const auto background = Number(words[2], 0, 7);
    if (!foreground || !background) return std::nullopt;
    operation.kind = ScreenOperation::Kind::kColours;
    operation.foreground = *foreground;
    operation.background = *background;
    return operation;
  }
  if (words[0] == "print" && words.size() == 4) {
    const auto row = Number(words[1], 1, kRows);
    const auto column = Number(words[2], 1, kColumns);
    auto text = Unhex(words[3]);
    if (!row || !column || !text) return std::nullopt;
    operation.kind = ScreenOperation::Kind::kPrint;
    operation.row = *row;
    operation.column = *column;
    operation.text = std::move(*text);
    return operation;
  }
  return std::nullopt;
}

}  // namespace wavelorn::song
