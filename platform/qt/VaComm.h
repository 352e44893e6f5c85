// The serial port: opened by number through a device-name template, 8 data
// bits, no parity, two stop bits, no flow control, a user baud rate. Received
// bytes are announced on the GUI thread; writes go through a bounded queue.
#pragma once

#include <QObject>
#include <QSerialPort>

#include <functional>
#include <stdexcept>
#include <string>

namespace k41 {

class EVaCommError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVaComm : public QObject {
  Q_OBJECT

 public:
  static constexpr int Buffers = 131072;  // bytes each way

  explicit TVaComm(QObject* parent = nullptr);
  ~TVaComm() override;

  int PortNum() const { return FPortNum; }
  void SetPortNum(int n) { FPortNum = n; }
  // "%d" in the template stands for the port number.
  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& name) { FDeviceName = name; }
  std::string DevicePath() const;
  int UserBaudrate() const { return FBaud; }
  void SetUserBaudrate(int baud);  // applied at once to an open port

  void Open();  // raises EVaCommError
  void Close();
  bool Active() const;
  int InQueue() const;                    // received bytes waiting
  int ReadBuf(void* buf, int size);       // returns the bytes read
  int WriteBuf(const void* buf, int size);
  // How many more bytes the write queue takes now.
  int OutRoom() const;
  // Waits up to msecs until the write queue can take size more bytes.
  bool WaitForRoom(int size, int msecs);
  // Waits up to msecs until everything written has gone out.
  bool Flush(int msecs) { return WaitForRoom(Buffers, msecs); }

  // Received bytes are waiting (count of them); called on the GUI thread.
  std::function<void(int)> OnRxChar;
  // Calls OnRxChar now (for bytes left waiting), with the same guard.
  void DeliverRxChar();
  // Some of the written bytes have gone out (room in the write queue);
  // called on the GUI thread, with the same guard.
  std::function<void()> OnTxEmpty;
  // An exception that escaped OnRxChar or OnTxEmpty; it never crosses the event loop.
  std::function<void(const std::exception&)> OnHandlerError;

 private:
  // Runs a handler; what it throws goes to OnHandlerError.
  void Guarded(const std::function<void()>& handler);

  QSerialPort FPort;
  int FPortNum = 1;
  std::string FDeviceName = "/dev/ttyS%d";
  int FBaud = 3000000;
};

}  // namespace k41
