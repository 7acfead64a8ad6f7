#pragma once
// The files `wavelorn render` writes: each in blocks to a scratch file beside its target
// (the file platform's atomic write), which replaces the target only once it is
// complete, so a full disk or a failed render never costs the file that was there.

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tracker/sound/capture/byte_output.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/sound_stream.h"

namespace wavelorn::sound {

// Bytes gathered before each write to the file.
inline constexpr size_t kFileBlockBytes = 1 << 16;

// One output file. The first failure is kept; nothing more is written after it.
class OutputFile : public ByteOutput {
 public:
  OutputFile(std::string path, std::unique_ptr<platform::FileWriter> writer)
      : path_(std::move(path)), writer_(std::move(writer)) {
    buffer_.reserve(kFileBlockBytes);
  }
  void Put(std::span<const uint8_t> bytes) override {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kFileBlockBytes) Flush();
  }
  void Put(const std::vector<uint8_t>& bytes) { Put(std::span(bytes)); }
  std::vector<uint8_t>& buffer() { return buffer_; }
  void Flush() {
    if (error_ == platform::kNoError && !buffer_.empty())
      error_ = writer_->Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  bool failed() const { return error_ != platform::kNoError; }
  // Flushes and commits; says on `err` why it could not.
  bool Commit(std::ostream& err) {
    Flush();
    if (error_ == platform::kNoError) error_ = writer_->Commit();
    if (error_ != platform::kNoError)
      err << "wavelorn render: cannot write " << path_ << ": " << platform::ErrorWords(error_) << '\n';
    return error_ == platform::kNoError;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<platform::FileWriter> writer_;
  std::vector<uint8_t> buffer_;
  platform::ErrorNumber error_ = platform::kNoError;
};

// Samples into a WAV file's data.
class WavData : public SampleSink {
 public:
  explicit WavData(OutputFile& file) : file_(file) {}
  void Samples(std::span<const int16_t> samples) override {
    AppendWavSamples(samples, file_.buffer());
    if (file_.buffer().size() >= kFileBlockBytes) file_.Flush();
  }

 private:
  OutputFile& file_;
};

// The writer for `path`, or nothing (having said why on `err`) when none can be made
// there: a missing directory, a directory of that name, no permission.
std::unique_ptr<OutputFile> OpenOutputFile(platform::FileSystem& files, const std::string& path,
                                           std::ostream& err);
// The same for `name`, a name the program made up, inside `folder`: a link called
// `name` there is refused, never followed.
std::unique_ptr<OutputFile> OpenOutputFileInFolder(platform::FileSystem& files,
                                                   const std::string& folder,
                                                   const std::string& name, std::ostream& err);

}  // namespace wavelorn::sound
