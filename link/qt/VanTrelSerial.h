// The link's serial route: frames out through the port, received bytes into
// the frame receiver, and the port opener with the link's port-open flag.
#pragma once

#include <QTimer>

#include <string>

#include "link/VanTrel.h"
#include "platform/qt/VaComm.h"

namespace lnk {

// Names one device path that every port number opens (a pseudo-terminal, a
// USB adapter), in place of the template.
constexpr const char* kSerialDeviceVariable = "K41_SERIAL_DEVICE";

class VanTrelSerial : public LinkTransport {
 public:
  explicit VanTrelSerial(k41::TVaComm& comm);
  ~VanTrelSerial();
  VanTrelSerial(const VanTrelSerial&) = delete;
  VanTrelSerial& operator=(const VanTrelSerial&) = delete;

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
  // Queues the frame and hands the port what its write queue takes; the
  // rest goes out as the port drains, so the event loop never waits for a
  // peer. A frame the queue cannot take, and bytes that a peer has not taken
  // for kStallMs, are refused with "Output buffer is full. Please check comm
  // status." (the bytes of the stalled send are dropped).
  void Send(const uint8_t* bytes, size_t count) override;
  // Bytes waiting for room in the port's write queue.
  size_t Pending() const { return FPending.size() - FSent; }
  // Waits up to msecs until every queued byte has gone out of the port; for
  // drivers without an event loop of their own.
  bool Flush(int msecs);

  static constexpr size_t kMaxPending = 4u << 20;  // several of the largest frames
  static constexpr int kStallMs = 10000;
  void SetStallMs(int ms) { FStall.setInterval(ms); }
  // The port's receive event: every waiting byte goes to the receiver.
  void RxChar();
  // Bytes read from the port so far, dropped ones included.
  uint64_t BytesRead() const { return FBytesRead; }

 private:
  void Drain();
  void Stalled();

  k41::TVaComm& FComm;
  bool FPortOpen = false;
  std::string FOpenError;
  uint64_t FBytesRead = 0;
  std::string FPending;  // bytes from FSent on are still to go to the port
  size_t FSent = 0;
  QTimer FStall;  // runs while bytes wait; restarted whenever some go out
};

}  // namespace lnk
