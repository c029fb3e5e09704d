// The real InspIRCd on 127.0.0.1, on a free port, as a second kind of IRC
// server beside ngircd: no MOTD file, no ident or name lookups, and limits
// high enough for several loopback clients. start() returns once the server
// accepts connections; the destructor stops it.
#pragma once

#include "RealPeers.h"

namespace ircpeer {

class InspircdServer : public sockpeers::RealServer {
 public:
  // False with error() when inspircd is missing or does not come up.
  bool start();
};

}  // namespace ircpeer
