#include "link/VanTrelInstrument.h"

#include <vector>

#include "assembler/unFileMapping.h"
#include "link/VanTrel.h"
#include "platform/Exception.h"

namespace lnk {

void SendModeChange(uint32_t mode) { SendWriteRegister(kModeRegister, mode, 0, 0); }

void SendDataFile(const std::u16string& fileName) {
  // One byte past the limit tells a file that is too large from one that fits.
  asmb::TMappedFile file(fileName, kMaxDataSendBytes + 1);
  if (file.Size() > kMaxDataSendBytes)
    throw k41::Exception(u"File \"" + fileName + u"\" is too large to send.");
  const uint8_t* p = file.Content();
  SendData(p ? std::vector<uint8_t>(p, p + file.Size()) : std::vector<uint8_t>());
}

}  // namespace lnk
