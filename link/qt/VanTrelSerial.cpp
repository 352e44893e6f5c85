#include "link/qt/VanTrelSerial.h"

#include <QTimer>

#include <cstdlib>

namespace lnk {

VanTrelSerial::VanTrelSerial(k41::TVaComm& comm) : FComm(comm) {
  FComm.OnRxChar = [this](int) { RxChar(); };
  SetDeviceTemplate(FComm.DeviceName());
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

// A frame larger than the write queue goes out in pieces as the port drains;
// only a port that stops draining raises "Output buffer is full".
void VanTrelSerial::Send(const uint8_t* bytes, size_t count) {
  FSending = true;
  try {
    const size_t piece = k41::TVaComm::Buffers / 2;
    for (size_t done = 0; done < count;) {
      int n = static_cast<int>(std::min(piece, count - done));
      FComm.WaitForRoom(n, 10000);
      FComm.WriteBuf(bytes + done, n);
      done += static_cast<size_t>(n);
    }
  } catch (...) {
    FSending = false;
    throw;
  }
  FSending = false;
  // Bytes that arrived while the port drained are taken once the frame is out.
  if (FRxDeferred) {
    FRxDeferred = false;
    k41::TVaComm* comm = &FComm;
    QTimer::singleShot(0, comm, [comm] { comm->DeliverRxChar(); });
  }
}

void VanTrelSerial::RxChar() {
  if (!FComm.Active() || !FPortOpen) return;
  if (FSending) {  // never re-enter the receiver from inside a send
    FRxDeferred = true;
    return;
  }
  uint8_t buf[32768];
  while (FComm.Active() && FComm.InQueue() > 0) {
    int n = FComm.ReadBuf(buf, sizeof buf);
    if (n <= 0) break;
    FBytesRead += static_cast<uint64_t>(n);
    if (DropReceived) continue;
    for (int i = 0; i < n; ++i) ReceiveByte(buf[i]);
  }
}

}  // namespace lnk
