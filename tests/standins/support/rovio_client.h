#pragma once
// A test's connection to the robot stand-in, read as the programs read the robot: a blocking
// client on 127.0.0.1 with the transport's reply reader. Also the bytes of the requests the
// programs send (the command sender's POST, the camera's GET, the RTSP requests). Test thread
// only; reads wait at most 10 s of real time and raise ESocketException when that runs out.
#include <cstdint>
#include <string>

#include "foundation/records/associative_array.h"
#include "plat/blocking_socket.h"

namespace hubtest {

struct RovioReply {
  int32_t status = 0;
  std::string text;  // head and body
  std::string body;
  IPtr<IAssociativeArray> headers;
  // The header's value ("" when absent).
  std::string header(const std::string& name) const;
};

class RovioClient {
 public:
  explicit RovioClient(WORD port);
  void send(const std::string& bytes) { socket_.WriteStr(bytes); }
  RovioReply reply();
  std::string readExactly(size_t n) { return socket_.ReadExactly(n); }
  // Whether the stand-in closed the connection (waits for the end; bytes before it are dropped).
  bool closedByPeer();
  TBlockingSocket& socket() { return socket_; }

 private:
  TBlockingSocket socket_;
};

// The admin login's authorization line ("Authorization: Basic ...").
std::string rovioAdminAuth();
// The command sender's request: POST /<cgi> HTTP/1.0 with its header lines, the given
// authorization line ("" for none) and the body.
std::string rovioCommandRequest(const std::string& cgi, const std::string& body,
                                const std::string& authorization = rovioAdminAuth());
// The camera's request for GetData.cgi.
std::string rovioCameraRequest(const std::string& authorization = rovioAdminAuth());
// One command and its reply on a new connection.
RovioReply rovioCommand(WORD port, const std::string& cgi, const std::string& body,
                        const std::string& authorization = rovioAdminAuth());

}  // namespace hubtest
