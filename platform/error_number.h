#pragma once
// The run-time error numbers: what every failing file operation returns, what the
// error trap's handlers receive and record, and what the general handler shows. 0 is
// success. The numbers are the platform's own and are shown to the user, so they never
// change.

namespace wavelorn::platform {

enum ErrorNumber : int {
  kNoError = 0,
  kIllegalArgument = 5,
  kOutOfMemory = 7,
  kOutOfTextSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  // A name the program made up inside a folder is a symbolic link there: never followed,
  // so the file it points to stays as it is.
  kLinkRefused = 77,
};

}  // namespace wavelorn::platform
