/*
 * Checks that a `ChipFeed` hands queued register writes to the chip just before the sample they
 * are due at. The tests push timed writes into a `WriteQueue`, pull samples through the feed into
 * a recording chip, and compare what landed there with what was pushed. The chip counts the
 * samples it has generated, so the position noted with a write shows where the feed interrupted
 * the generating.
 */
#include "platform/audio/chip_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/audio/write_queue.h"

namespace wavelorn::platform::audio {
namespace {

// Notes the sample before which each write arrived.
struct RecordingChip {
  struct Landed {
    uint64_t sample = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
    bool operator==(const Landed&) const = default;
  };
  std::vector<Landed> landed;
  uint64_t position = 0;
  void Write(uint8_t reg, uint8_t value) { landed.push_back({position, reg, value}); }
  void Generate(int16_t* out, size_t count) {
    std::fill_n(out, count, int16_t{0});
    position += count;
  }
};

// Pulls `total` samples in blocks of `block`, as device callbacks would.
void Pull(ChipFeed& feed, RecordingChip& chip, size_t total, size_t block) {
  std::vector<int16_t> buffer(block);
  // The last pull is cut to what is left: 1100 samples in blocks of 256 are four full blocks and
  // one of 76.
  for (size_t done = 0; done < total; done += block) {
    feed.Generate(chip, buffer.data(), std::min(block, total - done));
  }
}

class ChipFeedTest : public testing::TestWithParam<size_t> {};

// The two writes due at sample 5 must keep their queue order. With blocks of 1000 the write at 300
// falls inside a block, so the feed has to split it there; with 2000 all 1100 samples come in a
// single pull.
TEST_P(ChipFeedTest, WritesLandBeforeTheirSampleHoweverThePullIsCut) {
  WriteQueue queue(64);
  const std::vector<TimedWrite> writes = {{0, 0x20, 1}, {5, 0x21, 2},   {5, 0x22, 3},
                                          {6, 0x23, 4}, {300, 0x24, 5}, {1023, 0x25, 6}};
  for (const TimedWrite& write : writes) ASSERT_TRUE(queue.TryPush(write));
  ChipFeed feed(queue);
  RecordingChip chip;
  Pull(feed, chip, 1100, GetParam());

  std::vector<RecordingChip::Landed> expected;
  for (const TimedWrite& write : writes)
    expected.push_back({write.due_sample, write.reg, write.value});
  EXPECT_EQ(chip.landed, expected);
  EXPECT_EQ(feed.position_samples(), 1100u);
  EXPECT_EQ(feed.late_writes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ChipFeedTest, testing::Values(1, 7, 256, 1000, 2000),
                         [](const auto& test_case) {
                           return "pulled_" + std::to_string(test_case.param) + "_at_a_time";
                         });

TEST(ChipFeed, OverdueWritesGoInBeforeTheNextSampleInQueueOrderAndAreCounted) {
  WriteQueue queue(64);
  ChipFeed feed(queue);
  RecordingChip chip;
  // Brings the feed to sample 100 with an empty queue, so that the writes due at 10 and 50 are
  // overdue when they are pushed.
  Pull(feed, chip, 100, 100);
  // Two writes whose samples have passed, then one still ahead.
  ASSERT_TRUE(queue.TryPush({10, 0xB0, 0x00}));
  ASSERT_TRUE(queue.TryPush({50, 0xA0, 0x6B}));
  ASSERT_TRUE(queue.TryPush({120, 0xB0, 0x21}));
  Pull(feed, chip, 100, 100);

  // Both overdue writes land at 100, the first sample still to come. The one due at 120 lies
  // within the second pull, samples 100-199, and is not counted as late.
  const std::vector<RecordingChip::Landed> expected = {
      {100, 0xB0, 0x00}, {100, 0xA0, 0x6B}, {120, 0xB0, 0x21}};
  EXPECT_EQ(chip.landed, expected);
  EXPECT_EQ(feed.late_writes(), 2u);
}

TEST(ChipFeed, AFullRingOfWritesOnOneSampleArrivesWholeAndInOrder) {
  WriteQueue queue(1024);
  for (size_t i = 0; i < queue.capacity(); ++i) {
    // The index is spread over both bytes because one byte repeats after 256 writes: write 300
    // carries register 44 and value 1.
    ASSERT_TRUE(queue.TryPush({40, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
  }
  // A full ring must refuse a further write and leave those it holds untouched, which the
  // comparison below confirms.
  EXPECT_FALSE(queue.TryPush({40, 0, 0}));
  ChipFeed feed(queue);
  RecordingChip chip;
  Pull(feed, chip, 64, 64);

  ASSERT_EQ(chip.landed.size(), queue.capacity());
  for (size_t i = 0; i < chip.landed.size(); ++i) {
    ASSERT_EQ(chip.landed[i],
              (RecordingChip::Landed{40, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}))
        << "write " << i;
  }
  EXPECT_EQ(queue.Front(), nullptr);
}

}  // namespace
}  // namespace wavelorn::platform::audio
