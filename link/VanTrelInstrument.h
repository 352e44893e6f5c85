// The instrument's requests: the mode register and the scan-data sends.
#pragma once

#include <cstdint>
#include <string>

namespace lnk {

// Register 1 of the board holds the instrument's mode (0 stop, 1-8 the modes).
constexpr uint32_t kModeRegister = 1;
void SendModeChange(uint32_t mode);

// A send-data frame holds 65,534 words of file at most.
constexpr uint64_t kMaxDataSendBytes = 65534u * 4u;

// Sends the file's bytes as one send-data frame. A file that does not exist
// or is larger than a frame holds raises k41::Exception and sends nothing.
void SendDataFile(const std::u16string& fileName);

}  // namespace lnk
