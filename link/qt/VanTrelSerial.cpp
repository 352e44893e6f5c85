/*
 * Carries link frames to the port without blocking and feeds received bytes to ReceiveByte. Send
 * appends to FPending and Drain moves what the port has room for, again on each OnTxEmpty, while
 * FStall watches for a peer that takes nothing. Both Ready and RxChar need an active port and
 * FPortOpen, so a port reopened as a fallback carries no link traffic.
 */
#include "link/qt/VanTrelSerial.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstdlib>

namespace lnk {

VanTrelSerial::VanTrelSerial(k41::TVaComm& comm) : FComm(comm) {
  FComm.OnRxChar = [this](int) { RxChar(); };
  FComm.OnTxEmpty = [this] { Drain(); };
  FStall.setSingleShot(true);
  FStall.setInterval(kStallMs);
  // The time-out comes from the event loop, where nobody would catch the exception from Stalled,
  // so it goes to the port's error handler.
  QObject::connect(&FStall, &QTimer::timeout, &FComm, [this] {
    try {
      Stalled();
    } catch (const std::exception& e) {
      if (FComm.OnHandlerError) FComm.OnHandlerError(e);
    }
  });
  SetDeviceTemplate(FComm.DeviceName());
}

// The port may outlive this route: its events must not reach it then.
VanTrelSerial::~VanTrelSerial() {
  FComm.OnRxChar = nullptr;
  FComm.OnTxEmpty = nullptr;
}

void VanTrelSerial::SetDeviceTemplate(const std::string& deviceTemplate) {
  const char* path = std::getenv(kSerialDeviceVariable);
  FComm.SetDeviceName(path && *path ? path : deviceTemplate);
}

void VanTrelSerial::TryToOpenSerialPort(int n) {
  FPortOpen = false;
  FOpenError.clear();
  if (n == 0) {
    FComm.Close();
    return;
  }
  if (n == FComm.PortNum() && FComm.Active()) {
    FPortOpen = true;
    return;
  }
  // Remembered so that a failed open can restore the former port. FPortOpen stays false even then,
  // and a second failure is swallowed so that FOpenError keeps the first reason.
  int previous = FComm.PortNum();
  try {
    FComm.Close();
    FComm.SetPortNum(n);
    FComm.Open();
    FPortOpen = true;
  } catch (const std::exception& e) {
    FOpenError = e.what();
    try {
      FComm.Close();
      if (previous != 0) {
        FComm.SetPortNum(previous);
        FComm.Open();
      }
    } catch (const std::exception&) {
    }
  }
}

void VanTrelSerial::OpenDevice(const std::string& path) {
  FPortOpen = false;
  FComm.SetDeviceName(path);
  FComm.Open();
  FPortOpen = true;
}

bool VanTrelSerial::Ready() { return FComm.Active() && FPortOpen; }

namespace {
constexpr const char* kOutputFull = "Output buffer is full. Please check comm status.";
}  // namespace

void VanTrelSerial::Send(const uint8_t* bytes, size_t count) {
  // Checked before appending, so a frame is queued whole or not at all.
  if (Pending() + count > kMaxPending) throw k41::EVaCommError(kOutputFull);
  FPending.append(reinterpret_cast<const char*>(bytes), count);
  Drain();
}

// With 100 bytes waiting and room for 60, FSent becomes 60 and 40 stay pending. The next call
// writes those and empties the buffer.
void VanTrelSerial::Drain() {
  if (!FComm.Active()) {  // a closed port sends nothing of what waited
    FPending.clear();
    FSent = 0;
  }
  bool moved = false;
  while (Pending() > 0) {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(FComm.OutRoom()), Pending()));
    if (n <= 0) break;
    FComm.WriteBuf(FPending.data() + FSent, n);
    FSent += static_cast<size_t>(n);
    moved = true;
  }
  if (Pending() == 0) {
    FPending.clear();
    FSent = 0;
    FStall.stop();
  } else if (moved || !FStall.isActive()) {
    // A Send that moves nothing must not restart a running timer, or repeated sends would put off
    // the stall for ever.
    FStall.start();
  }
}

void VanTrelSerial::Stalled() {
  const bool stalled = Pending() > 0 && FComm.Active();
  // Emptied before the throw, so the next Send starts with a clear queue.
  FPending.clear();
  FSent = 0;
  if (stalled) throw k41::EVaCommError(kOutputFull);
}

bool VanTrelSerial::Flush(int msecs) {
  QDeadlineTimer deadline(msecs);
  while (Pending() > 0 && FComm.Active() && !deadline.hasExpired()) {
    FComm.WaitForRoom(1, static_cast<int>(deadline.remainingTime()));
    Drain();
  }
  return Pending() == 0 && FComm.Flush(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
}

void VanTrelSerial::RxChar() {
  if (!FComm.Active() || !FPortOpen) return;
  uint8_t buf[32768];
  // Active is tested again on each round, since handling a byte may close the port.
  while (FComm.Active() && FComm.InQueue() > 0) {
    int n = FComm.ReadBuf(buf, sizeof buf);
    if (n <= 0) break;
    FBytesRead += static_cast<uint64_t>(n);
    if (DropReceived) continue;
    for (int i = 0; i < n; ++i) ReceiveByte(buf[i]);
  }
}

}  // namespace lnk
