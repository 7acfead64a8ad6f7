#include "tracker/shell/recovery.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/memory_writer.h"
#include "song/hsc_file.h"
#include "tracker/sound/playback.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {
namespace {

// A copy is written only when the next row is at least this far off, so that the
// write never delays a row.
constexpr double kQuietBeforeRowS = 0.05;

// The file a save would write now. The song itself stays as it is: the title and tempo
// go into a copy's instruments.
std::vector<uint8_t> SongImage(const song::Song& song) {
  auto copy = std::make_unique<song::Song>(song);
  platform::MemoryWriter image;
  image.bytes.reserve(song::kLongestSongFileBytes);
  song::WriteSongFile(*copy, image, nullptr);
  return std::move(image.bytes);
}

// FNV-1a, never 0 (0 stands for nothing).
uint64_t HashOf(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash == 0 ? 1 : hash;
}

void Keep(Tracker& tracker, const std::vector<uint8_t>& image, uint64_t hash) {
  RecoveryState& recovery = tracker.recovery;
  const uint64_t wanted = recovery.changed ? hash : 0;
  if (wanted == recovery.kept_hash) return;
  const std::string stem = RecoveryStem(tracker.song.CurrentFileName);
  if (recovery.changed) {
    tracker.platform.recovery->KeepForEnd(image, stem);
  } else {
    tracker.platform.recovery->KeepForEnd({}, stem);
  }
  recovery.kept_hash = wanted;
}

// The file a save would write, when it differs from the file the song was last loaded
// from, saved as or made new as. Nothing before start-up has set the song up, or
// without a store to write to.
std::optional<std::vector<uint8_t>> UnsavedImage(const Tracker& tracker, uint64_t& hash) {
  if (tracker.platform.recovery == nullptr || tracker.recovery.clean_hash == 0) return std::nullopt;
  std::vector<uint8_t> image = SongImage(tracker.song);
  hash = HashOf(image);
  if (hash == tracker.recovery.clean_hash) return std::nullopt;
  return image;
}

}  // namespace

std::string RecoveryStem(const std::string& file_name) {
  const size_t separator = file_name.find_last_of("\\/:");
  std::string leaf = separator == std::string::npos ? file_name : file_name.substr(separator + 1);
  const size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0) leaf.resize(dot);
  return leaf;
}

void MarkSongClean(Tracker& tracker) {
  RecoveryState& recovery = tracker.recovery;
  recovery.clean_hash = HashOf(SongImage(tracker.song));
  recovery.changed = false;
  recovery.changed_s = 0;
  recovery.keys_checked = tracker.keys.KeysRead;
  if (tracker.platform.recovery != nullptr) Keep(tracker, {}, recovery.clean_hash);
}

void RecoveryIdle(Tracker& tracker) {
  if (tracker.platform.recovery == nullptr || tracker.recovery.clean_hash == 0) return;
  RecoveryState& recovery = tracker.recovery;
  const double now_s = tracker.platform.clock->PreciseTimeOfDaySeconds();
  if (recovery.last_look_s >= 0) {
    double step_s = now_s - recovery.last_look_s;
    if (step_s < 0) step_s += platform::kSecondsPerDay;  // midnight
    if (recovery.changed) recovery.changed_s += step_s;
    recovery.since_look_s += step_s;
  }
  recovery.last_look_s = now_s;

  const bool copy_due = recovery.changed && recovery.changed_s >= kCopyEveryS;
  const bool look_due =
      recovery.keys_checked != tracker.keys.KeysRead || recovery.since_look_s >= kLookEveryS;
  if (!look_due && !copy_due) return;
  if (copy_due && tracker.playback.IsPlaying &&
      sound::SecondsUntilRowDue(tracker.engine()) < kQuietBeforeRowS)
    return;  // the next quiet moment
  const std::vector<uint8_t> image = SongImage(tracker.song);
  const uint64_t hash = HashOf(image);
  recovery.keys_checked = tracker.keys.KeysRead;
  recovery.since_look_s = 0;
  recovery.changed = hash != recovery.clean_hash;
  if (!recovery.changed) recovery.changed_s = 0;
  Keep(tracker, image, hash);
  if (!copy_due || !recovery.changed) return;
  recovery.changed_s = 0;
  if (hash == recovery.copied_hash) return;  // the newest copy holds it already
  const std::string stem = RecoveryStem(tracker.song.CurrentFileName);
  if (!tracker.platform.recovery->WriteCopy(image, stem, false).empty())
    recovery.copied_hash = hash;
}

namespace {

// The copy of an unsaved song as the program ends: nothing when the song is as saved,
// "" when no place took it, else where it went.
std::optional<std::string> WriteEndCopy(Tracker& tracker) {
  uint64_t hash = 0;
  const auto image = UnsavedImage(tracker, hash);
  if (!image) return std::nullopt;
  const std::string stem = RecoveryStem(tracker.song.CurrentFileName);
  std::string written = tracker.platform.recovery->WriteCopy(*image, stem, true);
  if (!written.empty()) {
    // Written: an end from outside before the program is gone has nothing more to write.
    tracker.recovery.changed = false;
    Keep(tracker, {}, hash);
  }
  return written;
}

}  // namespace

void RecoverAtEnd(Tracker& tracker) {
  if (auto written = WriteEndCopy(tracker)) tracker.recovery.written_at_end = std::move(*written);
}

screen::ReplacedSong KeepReplacedSong(Tracker& tracker) {
  uint64_t hash = 0;
  const auto image = UnsavedImage(tracker, hash);
  if (!image) return {};
  const std::string stem = RecoveryStem(tracker.song.CurrentFileName);
  return {true, tracker.platform.recovery->WriteReplacedCopy(*image, stem)};
}

std::string KeepQuittingSong(Tracker& tracker) {
  const auto written = WriteEndCopy(tracker);
  if (!written) return {};
  if (written->empty()) return "wavelorn: the song had unsaved changes and could not be written anywhere";
  return UnsavedChangesWrittenTo(*written);
}

}  // namespace wavelorn::shell
