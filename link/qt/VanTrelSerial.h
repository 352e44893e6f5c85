// The link's serial route: frames out through the port, received bytes into
// the frame receiver, and the port opener with the link's port-open flag.
#pragma once

#include "link/VanTrel.h"
#include "platform/qt/VaComm.h"

#include <string>

namespace lnk {

// Names one device path that every port number opens (a pseudo-terminal, a
// USB adapter), in place of the template.
constexpr const char* kSerialDeviceVariable = "K41_SERIAL_DEVICE";

class VanTrelSerial : public LinkTransport {
 public:
  explicit VanTrelSerial(k41::TVaComm& comm);

  // The device a port number opens: the template with "%d" standing for the
  // number, unless K41_SERIAL_DEVICE names a path.
  void SetDeviceTemplate(const std::string& deviceTemplate);
  // Set only by a successful open through TryToOpenSerialPort (or Attach).
  bool PortOpen() const { return FPortOpen; }
  // Opens port n (0 closes it); a failure leaves the link without a port,
  // also when the previous port could be opened again, and OpenError says
  // which device failed and why.
  void TryToOpenSerialPort(int n);
  const std::string& OpenError() const { return FOpenError; }
  // Opens the device by its path; raises the port's error.
  void OpenDevice(const std::string& path);
  // "Emulate Serial Port": bytes from the real port are read and dropped.
  bool DropReceived = false;

  bool Ready() override;
  void Send(const uint8_t* bytes, size_t count) override;
  // The port's receive event: every waiting byte goes to the receiver.
  void RxChar();
  // Bytes read from the port so far, dropped ones included.
  uint64_t BytesRead() const { return FBytesRead; }

 private:
  k41::TVaComm& FComm;
  bool FPortOpen = false;
  std::string FOpenError;
  bool FSending = false;
  bool FRxDeferred = false;
  uint64_t FBytesRead = 0;
};

}  // namespace lnk
