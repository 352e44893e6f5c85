/*
 * Drives a QSerialPort through Qt's signals: arriving bytes and drained output become handler
 * calls, run through one guard that catches standard exceptions. Port number, device template and
 * baud rate are stored first and take effect in Open. Reads and writes need an open port, and the
 * write queue is held to Buffers bytes, which senders can check or wait on.
 */
#include "platform/qt/VaComm.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace k41 {

TVaComm::TVaComm(QObject* parent) : QObject(parent) {
  FPort.setReadBufferSize(Buffers);
  connect(&FPort, &QSerialPort::readyRead, this, [this] { DeliverRxChar(); });
  connect(&FPort, &QSerialPort::bytesWritten, this, [this](qint64) {
    if (OnTxEmpty) Guarded(OnTxEmpty);
  });
  connect(&FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError) FPort.close();  // the device went away
  });
}

TVaComm::~TVaComm() { Close(); }

// Only the first "%d" is replaced: port 1 with "/dev/ttyS%d" gives "/dev/ttyS1". A template
// without it is used as it stands.
std::string TVaComm::DevicePath() const {
  std::string path = FDeviceName;
  size_t at = path.find("%d");
  if (at != std::string::npos) path.replace(at, 2, std::to_string(FPortNum));
  return path;
}

void TVaComm::SetUserBaudrate(int baud) {
  FBaud = baud;
  if (FPort.isOpen() && !FPort.setBaudRate(baud))
    throw EVaCommError("Cannot set the baud rate: " + FPort.errorString().toStdString());
}

void TVaComm::Open() {
  Close();
  FPort.setPortName(QString::fromStdString(DevicePath()));
  if (!FPort.open(QIODevice::ReadWrite))
    throw EVaCommError("Cannot open " + DevicePath() + ": " + FPort.errorString().toStdString());
  bool ok = FPort.setBaudRate(FBaud) && FPort.setDataBits(QSerialPort::Data8) &&
            FPort.setParity(QSerialPort::NoParity) && FPort.setStopBits(QSerialPort::TwoStop) &&
            FPort.setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    // Taken before the close, because closing a QIODevice resets its error string.
    std::string why = FPort.errorString().toStdString();
    FPort.close();
    throw EVaCommError("Cannot set up " + DevicePath() + ": " + why);
  }
}

void TVaComm::Close() {
  if (FPort.isOpen()) FPort.close();
}

bool TVaComm::Active() const { return FPort.isOpen(); }

int TVaComm::InQueue() const { return Active() ? static_cast<int>(FPort.bytesAvailable()) : 0; }

int TVaComm::ReadBuf(void* buf, int size) {
  if (!Active()) throw EVaCommError("Port not open");
  qint64 n = FPort.read(static_cast<char*>(buf), size);
  return n < 0 ? 0 : static_cast<int>(n);
}

int TVaComm::WriteBuf(const void* buf, int size) {
  if (!Active()) throw EVaCommError("Port not open");
  // All or nothing: with 131000 bytes queued, 72 more fit, while 73 throw before any is queued.
  if (size < 0 || FPort.bytesToWrite() + size > Buffers)
    throw EVaCommError("Output buffer is full. Please check comm status.");
  qint64 n = FPort.write(static_cast<const char*>(buf), size);
  if (n != size) throw EVaCommError("Write error: " + FPort.errorString().toStdString());
  return size;
}

int TVaComm::OutRoom() const {
  return Active() ? std::max(0, Buffers - static_cast<int>(FPort.bytesToWrite())) : 0;
}

bool TVaComm::WaitForRoom(int size, int msecs) {
  QDeadlineTimer deadline(msecs);
  // Flush passes size = Buffers, so the loop then runs until nothing is queued. A port that closes
  // meanwhile ends it, and the result is false.
  while (Active() && FPort.bytesToWrite() + size > Buffers) {
    if (deadline.hasExpired() || !FPort.waitForBytesWritten(int(deadline.remainingTime())))
      return false;
  }
  return Active();
}

void TVaComm::DeliverRxChar() {
  if (OnRxChar) Guarded([this] { OnRxChar(InQueue()); });
}

void TVaComm::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    // Without OnHandlerError the exception is dropped silently.
    if (OnHandlerError) OnHandlerError(e);
  }
}

}  // namespace k41
