/*
 * Converts between an IBK bank image and a list of sounds, in both directions. The registers go
 * through SoundOfSbiBlock and WriteSbiBlock, so their order is defined in sbi.cpp alone, and the
 * code here only places blocks and names. Reading also converts waveforms and collects notes;
 * writing stores each sound as it is given.
 */
#include "song/ibk.h"

#include <algorithm>

#include "song/instrument_file_parts.h"
#include "song/sbi.h"

namespace wavelorn::song {
namespace {

constexpr size_t kBlocksOffset = 4;
constexpr size_t kNamesOffset = kBlocksOffset + kIbkInstruments * kSbiBlockBytes;  // 2052
constexpr size_t kNameBytes = kIbkNameCharacters + 1;

}  // namespace

std::optional<InstrumentFile> ReadIbk(std::span<const uint8_t> file, std::string& error) {
  if (file.size() < kIbkFileBytes) {
    error = parts::CutShort(file.size(), "an IBK bank", kIbkFileBytes);
    return std::nullopt;
  }
  InstrumentFile result{InstrumentFormat::kIbk, {}};
  result.entries.resize(kIbkInstruments);
  for (size_t i = 0; i < kIbkInstruments; ++i) {
    auto name = parts::NameField(file, kNamesOffset + i * kNameBytes, kNameBytes);
    if (!name) {
      error = parts::NoZeroByte(i + 1, kNameBytes);
      return std::nullopt;
    }
    ForeignInstrument& entry = result.entries[i];
    const auto block = file.subspan(kBlocksOffset + i * kSbiBlockBytes, kSbiBlockBytes);
    entry.name = std::move(*name);
    entry.sound = SoundOfSbiBlock(block);
    // Banks are often filled up with slots that hold nothing at all.
    entry.blank = entry.name.empty() && std::all_of(block.begin(), block.end(),
                                                    [](uint8_t b) { return b == 0; });
    // Comes after `sound` is set, because it rewrites the waveform bytes in place. The blank test
    // above looks at the raw block instead, so the conversion has no influence on it.
    parts::MakeOpl2(entry);
    parts::NoteSbiExtras(block, entry.notes);
  }
  return result;
}

std::vector<uint8_t> IbkFileImage(std::span<const NamedSound> sounds) {
  // The zero fill supplies the ending zero of each name and leaves unused slots empty, which
  // ReadIbk then marks as blank.
  std::vector<uint8_t> image(kIbkFileBytes, 0);
  std::copy(kIbkSignature.begin(), kIbkSignature.end(), image.begin());
  // Sounds past the 128th are left out without a report.
  const size_t count = std::min(sounds.size(), kIbkInstruments);
  for (size_t i = 0; i < count; ++i) {
    WriteSbiBlock(sounds[i].sound, std::span<uint8_t, kSbiBlockBytes>(
                                       image.data() + kBlocksOffset + i * kSbiBlockBytes,
                                       kSbiBlockBytes));
    const std::string& name = sounds[i].name;
    std::copy_n(name.begin(), std::min(name.size(), kIbkNameCharacters),
                image.begin() + static_cast<std::ptrdiff_t>(kNamesOffset + i * kNameBytes));
  }
  return image;
}

}  // namespace wavelorn::song
