/*
 * Plays the receiving board on a pseudo-terminal. The constructor opens the pair and starts a
 * thread in Read, which stamps the bytes from the master side and hands them one by one to Decode;
 * finished register writes go through Took, which records them and feeds the chip. The lists, the
 * chip and the decoder's state are guarded by mutex_, and the getters return copies, so a test can
 * look while bytes still arrive. Stop, stall, unplug and drop are atomics that the thread checks
 * as it loops.
 */
#include "tests/board/serial_twin.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace wavelorn::testing {

using platform::board::BoardProtocol;
using platform::board::BoardWrite;

int64_t SteadyNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

SerialTwin::SerialTwin(BoardProtocol protocol) : protocol_(protocol) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
    throw std::runtime_error("no pseudo-terminal");
  path_ = name;
  // A terminal as a login would leave it: line editing, echo, CR/LF translation,
  // XON/XOFF and bit 7 stripped. The driver must clear all of it.
  termios modes{};
  tcgetattr(slave_, &modes);
  modes.c_iflag |= ISTRIP | IXON | ICRNL;
  modes.c_oflag |= OPOST | ONLCR;
  modes.c_lflag |= ICANON | ECHO | ISIG;
  tcsetattr(slave_, TCSANOW, &modes);
  // Started last, because Read uses master_ at once and the line modes should be set before any
  // byte is taken.
  reader_ = std::thread([this] { Read(); });
}

// The reader must be joined before master_ is closed, since it polls that descriptor. It may have
// closed it already in answer to Unplug, hence the check for -1.
SerialTwin::~SerialTwin() {
  stop_ = true;
  reader_.join();
  if (master_ >= 0) close(master_);
  close(slave_);
}

std::string SerialTwin::device() const {
  return std::string(platform::board::ProtocolName(protocol_)) + ":" + path_;
}

std::vector<TwinWrite> SerialTwin::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}
std::vector<uint8_t> SerialTwin::bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}
std::vector<int64_t> SerialTwin::byte_times_ns() const {
  const std::lock_guard lock(mutex_);
  return byte_times_ns_;
}
std::vector<TwinEvent> SerialTwin::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

// The lock is dropped between looks so that the reader can add writes. More than `count` also
// gives true, so a test that must rule out extras has to compare the list itself.
bool SerialTwin::WaitForWrites(size_t count) const {
  for (int i = 0; i < 1000; ++i) {
    {
      const std::lock_guard lock(mutex_);
      if (writes_.size() >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Returns once the reader has closed the master side and cleared the flag, so it needs the reader
// still running.
void SerialTwin::Unplug() {
  // The reader closes it, so that it never polls a descriptor number reused meanwhile.
  unplug_ = true;
  while (unplug_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Moves the chip on: a second call continues where the first stopped. The lock keeps writes from
// landing in the middle of a stretch.
std::vector<int16_t> SerialTwin::Render(size_t count) {
  const std::lock_guard lock(mutex_);
  std::vector<int16_t> samples(count);
  chip_.Generate(samples.data(), count);
  return samples;
}

void SerialTwin::Read() {
  while (!stop_) {
    if (unplug_) {
      if (master_ >= 0) close(master_);
      master_ = -1;
      unplug_ = false;
    }
    const int fd = master_;
    // While stalled, bytes stay unread in the pseudo-terminal, which fills up as a board that
    // stopped listening would make it.
    if (fd < 0 || stalled_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    pollfd watch{fd, POLLIN, 0};
    // The 5 ms limit brings the loop back to the flags even when no byte comes.
    if (poll(&watch, 1, 5) <= 0 || !(watch.revents & POLLIN)) continue;
    uint8_t buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) continue;
    const int64_t now_ns = SteadyNowNs();
    const std::lock_guard lock(mutex_);
    for (ssize_t i = 0; i < got; ++i) {
      // A dropped byte is still counted, so the index refers to the stream as sent; it is missing
      // from bytes_ and byte_times_ns_.
      if (received_++ == drop_index_) continue;
      bytes_.push_back(buffer[i]);
      byte_times_ns_.push_back(now_ns);
      Decode(buffer[i], now_ns);
    }
  }
}

// Needs mutex_ held; Read takes it before decoding.
void SerialTwin::Took(const BoardWrite& write, int64_t now_ns) {
  writes_.push_back({write, now_ns});
  events_.push_back({TwinEvent::kWrite, now_ns});
  // Our chip is an OPL2: the second bank of an OPL3 is not there.
  if (write.address < 0x100)
    chip_.Write(static_cast<uint8_t>(write.address), write.value);
}

// Each decoder reads the stream as the adapter's firmware does.
void SerialTwin::Decode(uint8_t byte, int64_t now_ns) {
  switch (protocol_) {
    case BoardProtocol::kSerialPairs:
      frame_.push_back(byte);
      if (frame_.size() < 2) return;
      if (frame_[0] == 0xFF && frame_[1] == 0xA5) {
        events_.push_back({TwinEvent::kReset, now_ns});
        chip_.Reset();
      } else {
        Took({frame_[0], frame_[1]}, now_ns);
      }
      frame_.clear();
      return;
    case BoardProtocol::kSerialThreeByte:
      // A marker byte starts a frame whatever came before it.
      if (byte & 0x80) frame_.clear();
      // Bytes left over from a frame that lost its marker are skipped until the next marker.
      if (frame_.empty() && !(byte & 0x80)) return;
      frame_.push_back(byte);
      if (frame_.size() < 3) return;
      // The ten address bits and eight value bits are spread over 4, 7 and 7 bits. 0x82 0x41 0x03
      // gives address 0x80 | 0x20 = 0xA0 and value 0x80 | 0x03 = 0x83.
      Took({static_cast<uint16_t>(((frame_[0] & 0x0F) << 6) | (frame_[1] >> 1)),
            static_cast<uint8_t>(((frame_[1] & 1) << 7) | frame_[2])},
           now_ns);
      frame_.clear();
      return;
    case BoardProtocol::kRetroWave: {
      // An even byte is framing and an odd one carries data: with bit 1 set it deselects, with bit
      // 1 clear it selects.
      if ((byte & 1) == 0) {
        if (byte & 2) {
          // Deselect: the transaction is complete.
          if (selected_ && payload_.size() >= 2 && payload_[0] == 0x42 && payload_[1] == 0x12) {
            // The address holds until another replaces it or the transaction ends: 0xE5 0x05 0xFB
            // 0x01 writes 1 to 0x105.
            uint16_t latched = 0;
            for (size_t i = 2; i + 1 < payload_.size(); i += 2) {
              const uint8_t control = payload_[i];
              const uint8_t data = payload_[i + 1];
              if (control == 0xE1 || control == 0xE5)
                latched = static_cast<uint16_t>((control == 0xE5 ? 0x100 : 0) | data);
              else if (control == 0xFB)
                Took({latched, data}, now_ns);
              else if (control == 0xFE) {
                events_.push_back({TwinEvent::kReset, now_ns});
                chip_.Reset();
              }
            }
          } else if (selected_ && !payload_.empty()) {
            events_.push_back({TwinEvent::kOtherTransaction, now_ns});
          }
          selected_ = false;
        } else {
          selected_ = true;
        }
        // Runs on select too, so a transaction cut off before its deselect vanishes undecoded.
        payload_.clear();
        bits_ = 0;
        held_bits_ = 0;
        return;
      }
      // Seven payload bits ride above the low bit. 0x43 0x09 brings 14 bits: the top eight make
      // 0x42, and six wait for the next byte.
      bits_ = (bits_ << 7) | (byte >> 1);
      held_bits_ += 7;
      if (held_bits_ >= 8) {
        held_bits_ -= 8;
        payload_.push_back(static_cast<uint8_t>(bits_ >> held_bits_));
        bits_ &= (1u << held_bits_) - 1;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace wavelorn::testing
